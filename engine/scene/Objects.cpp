/*
 * Removes, copies and looks up objects held in the World's lists. A destroy runs at once outside a
 * frame, and otherwise waits in an end-of-frame or timed queue as a weak reference. Copying takes
 * two passes inside a load scope: the first builds the whole tree and records which copy belongs
 * to which template object, the second copies fields and redirects references through that record.
 * The creation callbacks run when the scope closes, so the result is read again afterwards. The
 * finders scan the World's lists in order and return active objects that are not being destroyed.
 */
#include "engine/scene/Objects.h"

#include <unordered_map>

#include "engine/loop/Time.h"
#include "engine/scene/World.h"

namespace engine {

// ---- 1. Destroy -------------------------------------------------------------------------

void Destroy(Object* object) {
    if (!object) return;
    detail::World& w = detail::TheWorld();
    if (!dynamic_cast<SceneObject*>(object) && !dynamic_cast<Component*>(object)) {
        Debug::LogWarning("Destroy: \"" + object->name + "\" is not a scene object or component; its owner frees it");
        return;
    }
    // The queue holds an ObjectRef, so an object freed before the frame ends reads as none instead
    // of leaving a dangling pointer.
    if (w.inFrame) {
        if (object->IsDestroyRequested()) return;
        w.endOfFrameDestroys.emplace_back(object);
        return;
    }
    detail::Lifecycle::DestroyNow(object);
}

void Destroy(Object* object, float delaySeconds) {
    if (!object) return;
    // Written as a negation so that NaN, like zero and negative delays, takes the undelayed path.
    if (!(delaySeconds > 0.0f)) {
        Destroy(object);
        return;
    }
    // The due time is absolute: a delay of 2 asked for at game time 12.5 is stored as 14.5.
    detail::TheWorld().timedDestroys.push_back({ObjectRef(object), Time::timeAsDouble() + delaySeconds});
}

void DestroyImmediate(Object* object) {
    if (object) detail::Lifecycle::DestroyNow(object);
}

void DontDestroyOnLoad(Object* object) {
    SceneObject* o = dynamic_cast<SceneObject*>(object);
    if (auto* c = dynamic_cast<Component*>(object)) o = c->sceneObject();
    if (!o || o->isDestroying()) return;
    // MoveObjectToScene refuses an object with a parent, so the whole hierarchy moves by its root.
    SceneObject* root = o;
    while (root->parent()) root = root->parent();
    if (root != o) {
        Debug::LogWarning("DontDestroyOnLoad applies to root objects; the root \"" + root->name + "\" of \"" + o->name +
                          "\" is kept instead");
    }
    SceneManager::MoveObjectToScene(root, SceneManager::PersistentScene());
}

// ---- 2. Instantiate ---------------------------------------------------------------------

namespace detail {

// Looks up the dynamic type, so a derived object is made as its own class. Null when that class is
// not registered.
std::unique_ptr<Object> MakeObjectOfType(const std::type_info& type) {
    const TypeInfo* info = Types::Find(std::type_index(type));
    return info ? Types::CreateObject(*info) : nullptr;
}

namespace {

// Filled by CloneTree and used by BuildCopy. The map covers objects, transforms and components;
// the pairs keep the order in which the fields are copied.
struct CloneState {
    std::unordered_map<const Object*, Object*> map;
    std::vector<std::pair<Component*, Component*>> pairs;  // (template, copy)
};

// Builds one object, then its children recursively, without copying component fields. Only the
// root gets the suffix: "Gun" with child "Barrel" becomes "Gun(Clone)" with child "Barrel".
SceneObject* CloneTree(const SceneObject* src, Transform* parent, bool isRoot, CloneState& state) {
    SceneObject* copy = SceneObject::Create(isRoot ? src->name + "(Clone)" : src->name, parent);
    // Inactive first, so nothing below an inactive template is activated while it is built.
    if (!src->activeSelf()) copy->SetActive(false);
    copy->tag = src->tag;
    copy->SetLayer(src->layer());
    state.map[src] = copy;

    Transform* srcTransform = src->transform();
    // Create makes a plain Transform, so a template with a derived one needs a swap. If that class
    // cannot be made, the plain one stays. The swap must come before the mapping below, because
    // ReplaceTransform frees the transform it replaces.
    if (typeid(*srcTransform) != typeid(Transform)) {
        std::unique_ptr<Object> made = MakeObjectOfType(typeid(*srcTransform));
        if (auto* t = dynamic_cast<Transform*>(made.get())) {
            made.release();
            copy->ReplaceTransform(std::unique_ptr<Transform>(t));
        }
    }
    state.map[srcTransform] = copy->transform();
    state.pairs.emplace_back(srcTransform, copy->transform());

    // Index 0 is the transform, handled above.
    for (std::size_t i = 1; i < src->componentCount(); ++i) {
        Component* c = src->GetComponentAt(i);
        if (!c || c->isDestroying()) continue;
        const TypeInfo* info = Types::Find(std::type_index(typeid(*c)));
        Component* added = info && info->create ? copy->AddComponent(*info) : nullptr;
        if (!added) {
            Debug::LogError("Instantiate: the component " + Types::FullName(typeid(*c)) + " of \"" + src->name +
                            "\" cannot be copied (its class is not registered); the copy goes without it");
            continue;
        }
        // Not created yet (the load scope holds OnCreate back), so this only sets the flag.
        added->SetEnabled(c->enabled());
        state.map[c] = added;
        state.pairs.emplace_back(c, added);
    }
    for (std::size_t i = 0; i < src->childCount(); ++i) CloneTree(src->GetChild(i), copy->transform(), false, state);
    return copy;
}

// The copy, its fields and its pose; OnCreate waits for the caller's load scope.
SceneObject* BuildCopy(const SceneObject* original, Transform* parent, bool worldPositionStays,
                       const Vector3* position, const Quaternion* rotation, const Object* want, Object** wantCopy) {
    CloneState state;
    SceneObject* root = CloneTree(original, parent, true, state);
    // References into the template lead to the copy; anything not in the map is returned
    // unchanged, such as an object outside the template or a component that could not be copied.
    ObjectRemap remap = [&state](Object* o) -> Object* {
        auto it = state.map.find(o);
        return it == state.map.end() ? o : it->second;
    };
    // Runs only once the whole tree exists, since a field may point to an object that comes later
    // in the hierarchy.
    for (auto& [src, dst] : state.pairs) {
        CopyFields([dst = dst](FieldVisitor& v) { dst->Fields(v); }, [src = src](FieldVisitor& v) { src->Fields(v); },
                   remap);
    }
    Transform* t = root->transform();
    const Transform* ot = original->transform();
    // The pose is set after the field copy, which covers the transforms too and would overwrite
    // it. An explicit pose wins; next comes the template's world pose, for a root or when
    // worldPositionStays is set; otherwise the copied local values stand.
    if (position && rotation) {
        t->SetPositionAndRotation(*position, *rotation);
    } else if (!parent || worldPositionStays) {
        t->SetPositionAndRotation(ot->position(), ot->rotation());
        if (parent) {
            // Local scale is world scale divided by the parent's, per axis: a template at 2 under
            // a parent at 4 gets 0.5. An axis where the parent's scale is 0 gets 0, which avoids
            // the division.
            Vector3 ps = parent->lossyScale(), ws = ot->lossyScale();
            t->SetLocalScale({ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0});
        }
    }
    if (wantCopy) {
        // A component that was skipped during copying has no entry, so the caller gets null for
        // it.
        auto it = state.map.find(want);
        *wantCopy = it == state.map.end() ? nullptr : it->second;
    }
    return root;
}

}  // namespace

// Shared by the Instantiate overloads. `want` names an object of the template, and `wantCopy`
// receives its counterpart; both may be null.
SceneObject* InstantiateObject(const SceneObject* original, Transform* parent, bool worldPositionStays,
                               const Vector3* position, const Quaternion* rotation, const Object* want,
                               Object** wantCopy) {
    if (!original || original->isDestroying()) {
        Debug::LogError("Instantiate: the template is missing or destroyed");
        return nullptr;
    }
    Ref<SceneObject> copy;
    ObjectRef wanted;
    {
        // OnCreate of the copy waits until it is complete, fields included; a destroy that one
        // of them asks for waits until they have all run, and the copy then reads as none.
        BusyScope creating;
        // Declared after `creating`, so it closes first: the OnCreate calls run while destroys are
        // still held back. Inside an outer load scope they wait for that scope instead.
        SceneLoadScope scope;
        copy = BuildCopy(original, parent, worldPositionStays, position, rotation, want, wantCopy);
        // Held as a reference before the scopes close, because a callback may destroy the copy and
        // leave the raw pointer stale.
        if (wantCopy) wanted = *wantCopy;
    }
    if (wantCopy) *wantCopy = wanted.Get();
    return copy.Get();
}

// The World's own vectors, not snapshots. Entries can be null, so the loops over them check first.
const std::vector<Component*>& AllComponents() { return TheWorld().components; }
const std::vector<SceneObject*>& AllObjects() { return TheWorld().objects; }

}  // namespace detail

SceneObject* Instantiate(const SceneObject* original) {
    return detail::InstantiateObject(original, nullptr, false, nullptr, nullptr, nullptr, nullptr);
}

SceneObject* Instantiate(const SceneObject* original, Transform* parent, bool worldPositionStays) {
    return detail::InstantiateObject(original, parent, worldPositionStays, nullptr, nullptr, nullptr, nullptr);
}

// The explicit pose is in world space even with a parent, and takes precedence over the
// worldPositionStays argument, so the scale is not adjusted.
SceneObject* Instantiate(const SceneObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
    return detail::InstantiateObject(original, parent, true, &position, &rotation, nullptr, nullptr);
}

// ---- 3. Finding objects -----------------------------------------------------------------

SceneObject* Find(std::string_view nameOrPath) {
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        if (!path.empty() && path.front() == '/') path.remove_prefix(1);
        // "/Canvas/Panel/Button" gives the root name "Canvas" and the rest "Panel/Button".
        auto slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        for (SceneObject* o : detail::AllObjects()) {
            // An inactive root is not skipped here; the active check applies to the object found.
            // Roots that share a name are tried in turn until one yields an active match.
            if (!o || o->parent() || o->isDestroying() || o->name != rootName) continue;
            Transform* t = o->transform()->Find(rest);
            if (t && t->sceneObject()->activeInHierarchy()) return t->sceneObject();
        }
        return nullptr;
    }
    for (SceneObject* o : detail::AllObjects())
        if (o && !o->isDestroying() && o->activeInHierarchy() && o->name == nameOrPath) return o;
    return nullptr;
}

SceneObject* FindWithTag(std::string_view tag) {
    for (SceneObject* o : detail::AllObjects())
        if (o && !o->isDestroying() && o->activeInHierarchy() && o->tag == tag) return o;
    return nullptr;
}

std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) {
    std::vector<SceneObject*> out;
    for (SceneObject* o : detail::AllObjects())
        if (o && !o->isDestroying() && o->activeInHierarchy() && o->tag == tag) out.push_back(o);
    return out;
}

}  // namespace engine
