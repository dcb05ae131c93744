/*
 * Turns parsed JSON into live object hierarchies and live hierarchies back into JSON. A load
 * creates the objects and queues pointers to their field data, then fills the queued fields, so
 * the parsed tree has to outlive both passes; both run inside one load scope. A save works the
 * other way round: it first gives each object a reference form and only then writes, because a
 * field may point at an object that is written later. Both directions share one path lookup, so
 * the saver can test whether a path would lead the loader back to the same object. Prefab
 * templates are the state kept between calls.
 */
#include "engine/resources/SceneFile.h"

// Sections:
//   1. Paths and references shared by loading and saving
//   2. Loader (build, then fill fields, then the creation callbacks)
//   3. Scenes by name and prefabs
//   4. Saver

#include <cmath>
#include <unordered_map>

#include "engine/log/Debug.h"
#include "engine/physics/Layers.h"
#include "engine/resources/Application.h"
#include "engine/resources/Files.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Objects.h"
#include "engine/serialization/RecordJson.h"
#include "engine/types/Types.h"

namespace engine {

namespace {

// ---- 1. Paths and references ------------------------------------------------------------

SceneObject* ChildNamed(SceneObject* parent, std::string_view name) {
    // Objects already being destroyed are passed over, so a dying child does not hide a live
    // sibling of the same name further on.
    for (std::size_t i = 0; i < parent->childCount(); ++i) {
        SceneObject* child = parent->GetChild(i);
        if (child && !child->isDestroying() && child->name == name) return child;
    }
    return nullptr;
}

// A path of names from one of `roots`, taking the first match at every step.
SceneObject* ResolvePath(const std::vector<SceneObject*>& roots, std::string_view path) {
    // One leading slash is dropped, so "/Player/Hand" and "Player/Hand" name the same object.
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    auto slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    SceneObject* at = nullptr;
    for (SceneObject* root : roots) {
        if (root && !root->isDestroying() && root->name == first) {
            at = root;
            break;
        }
    }
    // For "Player/Hand" the slash is at 6: the root loop has matched "Player", removing 7
    // characters leaves "Hand", and the next find returns npos, so the loop ends after one child
    // step. There is no backtracking: with two roots named "A" of which only the second has a
    // child "B", "A/B" gives null.
    while (at && slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
        slash = path.find('/');
        at = ChildNamed(at, path.substr(0, slash));
    }
    return at;
}

// The component of `object` that a reference names: exactly that class first, then any
// subclass of it.
Component* ComponentNamed(SceneObject* object, std::string_view typeName) {
    // This pass compares names only, so it works even for a class that Types::Find does not know.
    // It runs over all components before the subclass pass, so an exact match late in the list
    // beats a subclass early in it.
    for (std::size_t i = 0; i < object->componentCount(); ++i) {
        Component* c = object->GetComponentAt(i);
        if (c && Types::FullName(typeid(*c)) == typeName) return c;
    }
    const TypeInfo* wanted = Types::Find(typeName);
    if (!wanted) return nullptr;
    for (std::size_t i = 0; i < object->componentCount(); ++i) {
        Component* c = object->GetComponentAt(i);
        const TypeInfo* info = c ? Types::Find(std::type_index(typeid(*c))) : nullptr;
        if (info && info->IsA(wanted->type)) return c;
    }
    return nullptr;
}

// ---- 2. Loader --------------------------------------------------------------------------

struct PendingFields {
    // Held as a Ref so that FillFields can skip a component that is gone by the time its turn
    // comes.
    Ref<Component> component;
    // Borrowed from the parsed JSON tree and not owned; the caller's root node must stay alive and
    // unchanged until FillFields is done.
    const JsonNode* fields;
    std::string where;  // "Root/Child (Game::Mover)"
    // Set only by ReadTransform; it is what makes the cast to Transform in FillFields valid.
    bool isTransform = false;
};

// Serves one load: BuildList for the top list, then FillFields, then Finish. References are
// resolved through roots_ and ids_, which are complete only once the whole tree is built.
class Loader {
public:
    Loader(std::string_view origin, const SceneObject* outsideParent) : origin_(origin), outside_(outsideParent) {}

    // Calls itself through BuildObject for each "children" member. The scene matters only for
    // entries without a parent. A bad list or entry is counted and skipped, and its neighbours
    // still load.
    void BuildList(const JsonNode& list, const std::string& listPath, Transform* parent, Scene* scene) {
        if (!list.is_array()) {
            Error(listPath, "the object list is " + std::string(Json::KindName(list)) + ", not an array");
            return;
        }
        for (std::size_t i = 0; i < list.size(); ++i) BuildObject(list[i], listPath, i, parent, scene);
    }

    // Fills every component's fields once every object exists.
    void FillFields() {
        // Entries were queued parent first: an object's transform, then its components in file
        // order, then its children. Field filling follows that order.
        for (const PendingFields& pending : pending_) {
            Component* component = pending.component.Get();
            if (!component) continue;
            RecordJsonHooks hooks;
            hooks.readReference = [this, &pending](const FieldRef& field, const JsonNode& value,
                                                   const std::string& path) {
                ReadReference(field, value, path, pending.where);
            };
            RecordJsonReadOptions options;
            std::string origin = origin_ + ": " + pending.where;
            options.origin = origin;
            options.hooks = &hooks;
            // These messages are logged as they come, because the origin and object path were
            // already handed over in options.origin; going through Error would put them in front a
            // second time.
            options.report = [this](const std::string& message) {
                ++errors_;
                Debug::LogError(message);
            };
            Result<void> read =
                RecordJson::ReadFields(*pending.fields, [component](FieldVisitor& v) { component->Fields(v); }, options);
            // A failed read counts as one more error and does not stop the loop. A transform is
            // still settled afterwards, so it goes through its setters either way.
            if (!read) Error(pending.where, read.error());
            if (pending.isTransform) SettleTransform(static_cast<Transform&>(*component), *pending.fields, pending.where);
        }
    }

    LoadedHierarchy Finish() {
        LoadedHierarchy out;
        for (SceneObject* root : roots_) out.roots.emplace_back(root);
        out.errorCount = errors_;
        return out;
    }

    void Error(const std::string& where, const std::string& what) {
        ++errors_;
        Debug::LogError("Scene file " + origin_ + ": " + where + ": " + what);
    }

private:
    // Builds one entry and everything below it. Only an entry that is not a JSON object is
    // dropped; a malformed member is reported and the object keeps its default for that member.
    SceneObject* BuildObject(const JsonNode& node, const std::string& listPath, std::size_t index, Transform* parent,
                             Scene* scene) {
        if (!node.is_object()) {
            Error(listPath + "[" + std::to_string(index) + "]", "an entry is " + std::string(Json::KindName(node)) +
                                                                    ", not an object; skipped");
            return nullptr;
        }
        std::string name = "New Object";
        if (auto it = node.find("name"); it != node.end()) {
            if (it->is_string()) {
                name = it->get<std::string>();
            } else {
                Error(listPath + "[" + std::to_string(index) + "]", "\"name\" is not a string");
            }
        }
        // A parent wins over a scene, and with neither the object is created without naming a
        // scene.
        SceneObject* object = parent ? SceneObject::Create(name, parent)
                              : scene ? SceneObject::Create(name, *scene)
                                      : SceneObject::Create(name);
        // An object is a root of the file when it has no parent or hangs directly below the object
        // the file is loaded under. Without such an outside object outside_ is null, which no
        // nested parent's object equals, so nested objects stay out of roots_.
        if (!parent || parent->sceneObject() == outside_) roots_.push_back(object);
        const std::string path = PathOf(object);

        // Inactive first, so that nothing below an inactive object is activated later on.
        if (auto it = node.find("active"); it != node.end()) {
            if (it->is_boolean()) {
                if (!it->get<bool>()) object->SetActive(false);
            } else {
                Error(path, "\"active\" is not a boolean");
            }
        }
        // Ids share one table for the whole file, whatever the depth. emplace leaves an existing
        // entry alone, so a second object with the same id is still built, but references by that
        // id lead to the first.
        if (auto it = node.find("id"); it != node.end()) {
            if (!it->is_string()) {
                Error(path, "\"id\" is not a string");
            } else if (!ids_.emplace(it->get<std::string>(), object).second) {
                Error(path, "the id \"" + it->get<std::string>() + "\" is used twice; the first keeps it");
            }
        }
        if (auto it = node.find("tag"); it != node.end()) {
            if (it->is_string()) {
                object->tag = it->get<std::string>();
            } else {
                Error(path, "\"tag\" is not a string");
            }
        }
        if (auto it = node.find("layer"); it != node.end()) ReadLayer(*object, *it, path);
        if (auto it = node.find("transform"); it != node.end()) ReadTransform(*object, *it, path);
        if (auto it = node.find("components"); it != node.end()) ReadComponents(*object, *it, path);
        // The transform is asked for again here because ReadTransform may have replaced it;
        // children attached to a pointer taken earlier would hang on the old one. No scene is
        // passed, since the parent decides where the children go.
        if (auto it = node.find("children"); it != node.end()) BuildList(*it, path, object->transform(), nullptr);
        return object;
    }

    // Paths are relative to the file: the parent that a file was loaded below is not part of
    // them.
    std::string PathOf(const SceneObject* object) const {
        std::string path = object->name;
        for (const SceneObject* p = object->parent(); p && p != outside_; p = p->parent())
            path = p->name + "/" + path;
        return path;
    }

    void ReadLayer(SceneObject& object, const JsonNode& value, const std::string& path) {
        // -1 stands for every refusal: a number out of range, a fraction such as 2.5, a value of
        // another kind, or a name for which the lookup gives a negative result.
        int layer = -1;
        if (value.is_number_integer()) {
            // Read as 64 bits before the range test. 4294967299 is therefore refused, where a cut
            // to 32 bits would have turned it into layer 3.
            const auto n = value.get<std::int64_t>();
            layer = n >= 0 && n <= 31 ? static_cast<int>(n) : -1;
        } else if (value.is_string()) {
            layer = Layers::NameToLayer(value.get<std::string>());
        }
        if (layer < 0) {
            Error(path, "\"layer\" " + Json::Dump(value) + " is not a layer number (0-31) or name; it stays 0");
            return;
        }
        object.SetLayer(layer);
    }

    void ReadTransform(SceneObject& object, const JsonNode& value, const std::string& path) {
        if (!value.is_object()) {
            Error(path, "\"transform\" is not an object");
            return;
        }
        // An unusable type is reported, but the object keeps the transform it has and the pose
        // below is still read into that one.
        if (auto type = value.find("type"); type != value.end()) {
            const TypeInfo* info = type->is_string() ? Types::Find(type->get<std::string>()) : nullptr;
            if (!info || !info->IsA(typeid(Transform)) || !info->create) {
                Error(path, "the transform type " + Json::Dump(*type) + " is not a registered Transform class");
            } else if (std::unique_ptr<Transform> made = Types::Create<Transform>(info->fullName)) {
                object.ReplaceTransform(std::move(made));
            }
        }
        // Queued only after a possible replacement, so the Ref names the final transform. The
        // whole node is queued because the pose members sit beside "type" and not in a "fields"
        // object of their own. An object without a "transform" member gets no entry and is not
        // settled.
        pending_.push_back({Ref<Component>(object.transform()), &value, path + " (transform)", true});
    }

    void ReadComponents(SceneObject& object, const JsonNode& list, const std::string& path) {
        if (!list.is_array()) {
            Error(path, "\"components\" is not an array");
            return;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            const JsonNode& entry = list[i];
            const std::string at = path + " (component " + std::to_string(i) + ")";
            auto type = entry.is_object() ? entry.find("type") : entry.end();
            // The order of these tests matters: for an entry that is not an object the first one
            // ends the check, and the iterator is dereferenced only after the comparison with
            // end().
            if (!entry.is_object() || type == entry.end() || !type->is_string()) {
                Error(at, "a component entry needs a \"type\" text; skipped");
                continue;
            }
            const std::string typeName = type->get<std::string>();
            // Only registered classes can be made from a name in a file.
            const TypeInfo* info = Types::Find(typeName);
            if (!info) {
                Error(path, "unknown component type \"" + typeName + "\"; the object goes without it");
                continue;
            }
            // Classes the engine only met through AddComponent<T> in code are not on the list.
            if (info->implicit || !info->IsA(typeid(Component)) || info->IsA(typeid(Transform))) {
                Error(path, "\"" + typeName + "\" is not a registered component type; the object goes without it");
                continue;
            }
            Component* component = object.AddComponent(*info);
            if (!component) {
                Error(path, "\"" + typeName + "\" cannot be added as a component; the object goes without it");
                continue;
            }
            if (auto enabled = entry.find("enabled"); enabled != entry.end()) {
                if (enabled->is_boolean()) {
                    // Not created yet (the load scope holds OnCreate back): this only sets the flag.
                    component->SetEnabled(enabled->get<bool>());
                } else {
                    Error(path + " (" + typeName + ")", "\"enabled\" is not a boolean");
                }
            }
            // A component without "fields" is not queued and keeps the values it was constructed
            // with.
            if (auto fields = entry.find("fields"); fields != entry.end())
                pending_.push_back({Ref<Component>(component), &*fields, path + " (" + typeName + ")", false});
        }
    }

    // Field lists write the pose directly; the setters run afterwards so that a subclass hears
    // about its pose, and a rotation that is not a unit quaternion is made one.
    void SettleTransform(Transform& transform, const JsonNode& node, const std::string& where) {
        Quaternion rotation = transform.localRotation();
        const float length = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                                       rotation.w * rotation.w);
        // Written as a negated comparison so that NaN lands here too: NaN > 1e-6 is false.
        // Infinity passes that test and is caught by isfinite.
        if (!(length > 1e-6f) || !std::isfinite(length)) {
            Error(where, "\"localRotation\" is not a rotation; it is set to none");
            rotation = Quaternion::identity();
        } else if (std::fabs(length - 1.0f) > 1e-4f) {
            rotation = rotation.normalized();
        }
        // Read after the quaternion check, so when a file holds both forms the Euler angles win.
        if (auto euler = node.find("localEulerAngles"); euler != node.end()) {
            Vector3 angles;
            RecordJsonReadOptions options;
            std::string origin = origin_ + ": " + where;
            options.origin = origin;
            options.report = [this](const std::string& message) {
                ++errors_;
                Debug::LogError(message);
            };
            RecordJson::ReadValue(MakeFieldRef(angles), *euler, "localEulerAngles", options);
            rotation = Quaternion::Euler(angles.x, angles.y, angles.z);
        }
        transform.SetLocalPositionAndRotation(transform.localPosition(), rotation);
        transform.SetLocalScale(transform.localScale());
    }

    // The hook for every Ref field, called while FillFields runs. The forms are tried in a fixed
    // order: null, "asset", "ref", "id". A member that is present but unusable is counted as an
    // error, and the load goes on.
    void ReadReference(const FieldRef& field, const JsonNode& value, const std::string& member,
                       const std::string& where) {
        const std::string at = where + " member \"" + member + "\"";
        if (value.is_null()) {
            // An explicit null clears the field. A reference whose target is not found returns
            // without calling SetObject, so the field keeps what it held.
            field.SetObject(nullptr);
            return;
        }
        if (!value.is_object()) {
            Error(at, "a reference is null or an object, not " + std::string(Json::KindName(value)));
            return;
        }
        // The presence of "asset" settles the matter: even when it names nothing usable, "ref" and
        // "id" are not tried.
        if (auto asset = value.find("asset"); asset != value.end()) {
            DataAsset* target = asset->is_string() ? Resources::LoadAsset(asset->get<std::string>()) : nullptr;
            if (!target) {
                Error(at, "names no data asset (" + Json::Dump(*asset) + ")");
            } else if (!field.SetObject(target)) {
                Error(at, "the data asset " + Json::Dump(*asset) + " is not of the field's type");
            }
            return;
        }
        SceneObject* object = nullptr;
        std::string target;
        if (auto ref = value.find("ref"); ref != value.end() && ref->is_string()) {
            target = "\"" + ref->get<std::string>() + "\"";
            // The search starts from the roots of this file, so a path cannot reach the object the
            // file was loaded under or anything else in the scene.
            object = ResolvePath(roots_, ref->get<std::string>());
        } else if (auto id = value.find("id"); id != value.end() && id->is_string()) {
            target = "id \"" + id->get<std::string>() + "\"";
            auto it = ids_.find(id->get<std::string>());
            // Get gives null for an object destroyed since it was built, which then ends in the
            // same error as an unknown id.
            if (it != ids_.end()) object = it->second.Get();
        } else {
            Error(at, "a reference needs \"ref\", \"id\" or \"asset\"");
            return;
        }
        if (!object) {
            Error(at, "refers to no object of the file (" + target + ")");
            return;
        }
        // A named component is binding: if it is missing or of the wrong type, there is no
        // fallback to the object or its other components.
        if (auto component = value.find("component"); component != value.end()) {
            Component* c = component->is_string() ? ComponentNamed(object, component->get<std::string>()) : nullptr;
            if (!c) {
                Error(at, target + " has no component " + Json::Dump(*component));
            } else if (!field.SetObject(c)) {
                Error(at, "the component " + Json::Dump(*component) + " of " + target + " is not of the field's type");
            }
            return;
        }
        // SetObject reports whether the target fits the field, so it serves as the type test. For
        // an object holding a Transform, a Mover and a RigidBody, a field for a RigidBody refuses
        // the object and the first two components and takes the third.
        if (field.SetObject(object)) return;
        for (std::size_t i = 0; i < object->componentCount(); ++i)
            if (field.SetObject(object->GetComponentAt(i))) return;
        Error(at, target + " has nothing of the field's type");
    }

    std::string origin_;
    int errors_ = 0;
    // The object the file is loaded under, or null; PathOf stops below it.
    const SceneObject* outside_ = nullptr;
    // In file order, which decides which of several roots with the same name a path finds.
    std::vector<SceneObject*> roots_;
    std::unordered_map<std::string, Ref<SceneObject>> ids_;
    std::vector<PendingFields> pending_;
};

// ---- 3. Scenes by name and prefabs (state) -------------------------------------------------

struct Prefabs {
    // The inactive parent of all templates. As a Ref it reads as null once the object is gone, and
    // LoadPrefab then makes a new one.
    Ref<SceneObject> holder;
    // Keyed by the prefab name exactly as the caller gave it; an entry may outlive its template
    // and is checked on each lookup.
    std::unordered_map<std::string, Ref<SceneObject>> templates;
};

// The static is constructed on the first call, so it does not depend on the initialization order
// of other globals.
Prefabs& ThePrefabs() {
    static Prefabs prefabs;
    return prefabs;
}

// ---- 4. Saver ---------------------------------------------------------------------------

class Saver {
public:
    // The work is split into two loops because Index resolves paths against the complete root
    // list; with a partial list the outcome for a root could differ from what a loader finds. Null
    // and dying roots are left out. The hook captures this, so a Saver has to stay where it was
    // constructed while it writes.
    explicit Saver(std::span<SceneObject* const> roots) {
        for (SceneObject* root : roots)
            if (root && !root->isDestroying()) roots_.push_back(root);
        for (SceneObject* root : roots_) Index(root, std::string());
        hooks_.writeReference = [this](const FieldRef& field) { return WriteReference(field); };
    }

    JsonNode Write() {
        JsonNode objects = JsonNode::array();
        for (SceneObject* root : roots_) objects.push_back(WriteObject(*root));
        JsonNode file = JsonNode::object();
        file["objects"] = std::move(objects);
        return file;
    }

private:
    // Every object gets the reference form that finds it again: its path, or an id where a
    // sibling of the same name comes first or the name itself holds a '/'.
    void Index(SceneObject* object, const std::string& parentPath) {
        const std::string path = parentPath.empty() ? object->name : parentPath + "/" + object->name;
        // Take a root "A" with two children "B". The first resolves to itself and gets {"ref":
        // "A/B"}; for the second the lookup returns the first, so it gets {"id": "object1"}. A
        // child "C" of the second "B" also needs an id, because "A/B/C" is searched below the
        // first "B". A name such as "L/R" would be split into two steps.
        if (object->name.find('/') != std::string::npos || ResolvePath(roots_, path) != object) {
            std::string id = "object" + std::to_string(++idCount_);
            ids_[object] = id;
            references_[object] = JsonNode{{"id", id}};
        } else {
            references_[object] = JsonNode{{"ref", path}};
        }
        for (std::size_t i = 0; i < object->childCount(); ++i)
            if (SceneObject* child = object->GetChild(i); child && !child->isDestroying()) Index(child, path);
    }

    // Held data assets are tried first and written by name. A component is written as the
    // reference of its object plus its class name.
    JsonNode WriteReference(const FieldRef& field) {
        Object* target = field.GetObject();
        if (!target) return JsonNode(nullptr);
        if (std::string asset = Resources::NameOf(target); !asset.empty()) return JsonNode{{"asset", asset}};
        if (auto* object = dynamic_cast<SceneObject*>(target)) {
            if (auto it = references_.find(object); it != references_.end()) return it->second;
        } else if (auto* component = dynamic_cast<Component*>(target)) {
            if (auto it = references_.find(component->sceneObject()); it != references_.end()) {
                // A copy, because the stored form is shared by all references to that object and
                // must not pick up a "component" member.
                JsonNode reference = it->second;
                // The transform is the first thing on every object, so the plain form finds it.
                if (!dynamic_cast<Transform*>(component)) reference["component"] = Types::FullName(typeid(*component));
                return reference;
            }
        }
        Debug::LogWarning("Scene file save: a reference to \"" + target->name +
                          "\" points outside the saved objects and is written as null");
        return JsonNode(nullptr);
    }

    JsonNode WriteObject(SceneObject& object) {
        JsonNode node = JsonNode::object();
        node["name"] = object.name;
        // Only objects that Index could not reach by path carry an id in the output.
        if (auto it = ids_.find(&object); it != ids_.end()) node["id"] = it->second;
        node["tag"] = object.tag;
        node["layer"] = object.layer();
        node["active"] = object.activeSelf();

        Transform* transform = object.transform();
        JsonNode pose = JsonNode::object();
        // The dynamic type is compared, so "type" appears only for a subclass; without it the
        // loader keeps the transform the object was created with.
        if (typeid(*transform) != typeid(Transform)) pose["type"] = Types::FullName(typeid(*transform));
        JsonNode fields = RecordJson::WriteFields([transform](FieldVisitor& v) { transform->Fields(v); }, &hooks_);
        // The fields are laid flat beside "type", which is the shape ReadTransform queues for
        // reading.
        for (auto& [key, value] : fields.items()) pose[key] = value;
        node["transform"] = std::move(pose);

        JsonNode components = JsonNode::array();
        // Starts at 1 because index 0 is the transform, already written under "transform"; the
        // loader would refuse it in the component list.
        for (std::size_t i = 1; i < object.componentCount(); ++i) {
            Component* c = object.GetComponentAt(i);
            if (!c || c->isDestroying()) continue;
            JsonNode entry = JsonNode::object();
            entry["type"] = Types::FullName(typeid(*c));
            entry["enabled"] = c->enabled();
            entry["fields"] = RecordJson::WriteFields([c](FieldVisitor& v) { c->Fields(v); }, &hooks_);
            components.push_back(std::move(entry));
        }
        if (!components.empty()) node["components"] = std::move(components);

        JsonNode children = JsonNode::array();
        // Skips the same dying children as Index, so every child written here has a reference
        // form.
        for (std::size_t i = 0; i < object.childCount(); ++i)
            if (SceneObject* child = object.GetChild(i); child && !child->isDestroying())
                children.push_back(WriteObject(*child));
        if (!children.empty()) node["children"] = std::move(children);
        return node;
    }

    std::vector<SceneObject*> roots_;
    std::unordered_map<const SceneObject*, JsonNode> references_;
    std::unordered_map<const SceneObject*, std::string> ids_;
    int idCount_ = 0;
    RecordJsonHooks hooks_;
};

}  // namespace

// ---- 2. Loading -------------------------------------------------------------------------

JsonLimits SceneFile::Limits() {
    // 64 * 1024 * 1024 is 67108864 bytes. Each generation of objects costs two levels of nesting,
    // the object and its "children" array, so a depth of 256 leaves room for somewhat fewer than
    // 128 generations.
    JsonLimits limits;
    limits.maxBytes = 64u * 1024u * 1024u;
    limits.maxDepth = 256;
    return limits;
}

// The byte limit is applied while reading, before any parsing, and again by LoadText. The file
// path becomes the origin named in messages.
Result<LoadedHierarchy> SceneFile::Load(const std::filesystem::path& file, Scene* scene, Transform* parent) {
    Result<std::string> text = Files::ReadText(file, Limits().maxBytes);
    if (!text) return Result<LoadedHierarchy>::Fail(text.error());
    return LoadText(text.value(), PathToUtf8(file), scene, parent);
}

Result<LoadedHierarchy> SceneFile::LoadText(std::string_view text, std::string_view origin, Scene* scene,
                                            Transform* parent) {
    // The parsed tree is a local that lives until LoadNode returns, which the loader's pointers
    // into it depend on.
    Result<JsonNode> parsed = Json::Parse(text, Limits());
    if (!parsed) return Result<LoadedHierarchy>::Fail("Scene file " + std::string(origin) + ": " + parsed.error());
    return LoadNode(parsed.value(), origin, scene, parent);
}

Result<LoadedHierarchy> SceneFile::LoadNode(const JsonNode& root, std::string_view origin, Scene* scene,
                                            Transform* parent) {
    auto objects = root.is_object() ? root.find("objects") : root.end();
    // The only check that fails a load outright; it comes before any object is created, so a
    // refused file leaves the scene as it was.
    if (!root.is_object() || objects == root.end() || !objects->is_array()) {
        return Result<LoadedHierarchy>::Fail("Scene file " + std::string(origin) +
                                             ": not a scene file (it needs an \"objects\" array)");
    }
    Loader loader(origin, parent ? parent->sceneObject() : nullptr);
    {
        // Every OnCreate waits until the whole file is built and its fields are filled.
        SceneLoadScope scope;
        // "objects" is only the label for messages about top-level entries, as in "objects[2]";
        // nested lists use the path of their parent object.
        loader.BuildList(*objects, "objects", parent, scene);
        loader.FillFields();
    }
    return loader.Finish();
}

// Succeeds even when single members of the file were reported as errors; the error count of the
// load is not passed on.
Result<void> SceneFile::LoadSceneByName(std::string_view name, Scene& scene) {
    Result<std::filesystem::path> file =
        SafeJoin(Application::assetsFolder() / "scenes", std::string(name) + ".scene.json");
    if (!file) return Result<void>::Fail(file.error());
    if (!Files::IsFile(file.value()))
        return Result<void>::Fail("there is no scene file \"" + PathToUtf8(file.value()) + "\"");
    Result<LoadedHierarchy> loaded = Load(file.value(), &scene);
    if (!loaded) return Result<void>::Fail(loaded.error());
    return Result<void>::Ok();
}

void SceneFile::InstallSceneSource() {
    SceneManager::SetSceneSource([](std::string_view name, Scene& scene) { return LoadSceneByName(name, scene); });
}

SceneObject* SceneFile::LoadPrefab(std::string_view name) {
    Prefabs& prefabs = ThePrefabs();
    const std::string key(name);
    if (auto it = prefabs.templates.find(key); it != prefabs.templates.end()) {
        // A template may have been destroyed since it was stored. Its stale entry is then removed
        // and the file is loaded again.
        if (SceneObject* existing = it->second.Get(); existing && !existing->isDestroying()) return existing;
        prefabs.templates.erase(it);
    }
    Result<std::filesystem::path> file =
        SafeJoin(Application::assetsFolder() / "prefabs", key + ".prefab.json");
    if (!file) {
        Debug::LogError("Prefab \"" + key + "\": " + file.error());
        return nullptr;
    }
    if (!Files::IsFile(file.value())) {
        Debug::LogError("Prefab \"" + key + "\" not found: there is no file \"" + PathToUtf8(file.value()) + "\"");
        return nullptr;
    }
    SceneObject* holder = prefabs.holder.Get();
    // The holder is deactivated before anything is loaded below it, so the templates are never
    // active in the hierarchy, whatever their own flags say.
    if (!holder || holder->isDestroying()) {
        holder = SceneObject::Create("Prefab Templates", SceneManager::PersistentScene());
        holder->SetActive(false);
        prefabs.holder = holder;
    }
    // The holder becomes the outside parent, so "Prefab Templates" is not part of paths in
    // messages or references. Nothing is stored when the load fails, so a later call tries the
    // file again.
    Result<LoadedHierarchy> loaded = Load(file.value(), nullptr, holder->transform());
    if (!loaded) {
        Debug::LogError("Prefab \"" + key + "\": " + loaded.error());
        return nullptr;
    }
    std::vector<Ref<SceneObject>>& roots = loaded.value().roots;
    // Also reached when the "objects" array has entries but none of them is a JSON object.
    if (roots.empty()) {
        Debug::LogError("Prefab \"" + key + "\" (" + PathToUtf8(file.value()) + ") holds no object");
        return nullptr;
    }
    if (roots.size() > 1) {
        Debug::LogError("Prefab \"" + key + "\" (" + PathToUtf8(file.value()) +
                        ") holds more than one root object; only the first is kept");
        // Starts at 1 to spare the first root, the one that is stored and returned.
        for (std::size_t i = 1; i < roots.size(); ++i) DestroyImmediate(roots[i].Get());
    }
    prefabs.templates[key] = roots.front();
    return roots.front().Get();
}

// Destroying the holder takes the templates below it along. Pointers from earlier LoadPrefab calls
// are invalid afterwards; the next call makes a new holder and reads the file again.
void SceneFile::UnloadPrefabs() {
    Prefabs& prefabs = ThePrefabs();
    prefabs.templates.clear();
    if (SceneObject* holder = prefabs.holder.Get()) DestroyImmediate(holder);
    prefabs.holder.Reset();
}

// ---- 3. Saving --------------------------------------------------------------------------

JsonNode SceneFile::Save(std::span<SceneObject* const> roots) { return Saver(roots).Write(); }

// Wraps the single root in an array of one; the span only borrows it, which is enough because the
// result is complete before the array goes away.
JsonNode SceneFile::Save(SceneObject& root) {
    SceneObject* const roots[] = {&root};
    return Save(std::span<SceneObject* const>(roots));
}

std::string SceneFile::SaveText(std::span<SceneObject* const> roots) { return Json::Dump(Save(roots)); }

// The whole text is built in memory before the file is touched. A reference that had to be written
// as null only logs a warning and does not make the result a failure.
Result<void> SceneFile::SaveFile(const std::filesystem::path& file, std::span<SceneObject* const> roots) {
    return Files::WriteText(file, SaveText(roots));
}

}  // namespace engine
