/*
 * Keeps the flat lists of live objects and components and drives them through creation, enabling,
 * start, frame callbacks and destruction. Leaving a list puts a null in the entry, so indexes stay
 * valid while a pass runs; Compact squeezes the nulls out when no pass is running. User callbacks
 * run under a BusyScope in activation and destruction, and an immediate destroy asked for
 * meanwhile is queued until the outermost scope ends. State flags are set before the callback they
 * belong to, so a callback that leads back into the same code does not get delivered twice.
 */
#include "engine/scene/World.h"

#include <algorithm>
#include <typeindex>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/routines/Routine.h"

// Sections:
//   1. World lists
//   2. Activation
//   3. Reparenting
//   4. Destruction
//   5. Frame passes

namespace engine::detail {

namespace {
constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);
}

// ---- 1. World lists ---------------------------------------------------------------------

World& TheWorld() {
    static World* world = new World();  // objects may be unregistered during static destruction
    return *world;
}

// The index kept in the component lets Unregister find its entry without a search. The creation
// order, unlike the index, does not change when the lists are squeezed, so RunStarts can sort by
// it.
void World::Register(Component* c) {
    c->listIndex_ = components.size();
    components.push_back(c);
    c->creationOrder_ = nextCreationOrder++;
    // AddComponent<T> fills the mask in at compile time. Otherwise it comes from the registered
    // type, and an unregistered type gets the full mask, so that none of its overrides is missed
    // at the cost of some empty calls.
    if (c->frameCallbacks_ == Component::kCallbacksUnknown) {
        const TypeInfo* info = Types::Find(std::type_index(typeid(*c)));
        c->frameCallbacks_ = info ? info->frameCallbacks : static_cast<std::uint8_t>(kAllFrameCallbacks);
    }
    if (c->frameCallbacks_ & kOnFrameCallback) AddTo(kFrameList, c);
    if (c->frameCallbacks_ & kOnLateFrameCallback) AddTo(kLateFrameList, c);
    if (c->frameCallbacks_ & kOnPhysicsStepCallback) AddTo(kPhysicsStepList, c);
    if (c->frameCallbacks_ & kOnDrawOverlayCallback) AddTo(kDrawOverlayList, c);
}

void World::Unregister(Component* c) {
    // The entry is checked to be this component before it is cleared. After the first call the
    // index is kNoIndex, beyond any list size, so a second call changes nothing.
    if (c->listIndex_ < components.size() && components[c->listIndex_] == c) {
        components[c->listIndex_] = nullptr;
        ++componentHoles;
    }
    c->listIndex_ = kNoIndex;
    for (int list = 0; list < kPassListCount; ++list) RemoveFrom(static_cast<PassList>(list), c);
}

void World::Register(SceneObject* o) {
    o->listIndex_ = objects.size();
    objects.push_back(o);
}

void World::Unregister(SceneObject* o) {
    if (o->listIndex_ < objects.size() && objects[o->listIndex_] == o) {
        objects[o->listIndex_] = nullptr;
        ++objectHoles;
    }
    o->listIndex_ = kNoIndex;
}

void World::WantStart(Component* c) {
    if (c->started_ || c->passIndex_[kStartList] != Component::kNotListed) return;
    // Notes that an older component was queued after a newer one: order 5 and then 3 sets the
    // flag, while 3 and then 5 leaves it, and RunStarts can skip the sort.
    if (c->creationOrder_ < lastStartOrder) startsUnordered = true;
    lastStartOrder = std::max(lastStartOrder, c->creationOrder_);
    AddTo(kStartList, c);
}

void World::AddTo(PassList list, Component* c) {
    PassEntries& entries = passLists[list];
    c->passIndex_[list] = static_cast<std::uint32_t>(entries.items.size());
    entries.items.push_back(c);
}

void World::RemoveFrom(PassList list, Component* c) {
    const std::uint32_t index = c->passIndex_[list];
    if (index == Component::kNotListed) return;
    PassEntries& entries = passLists[list];
    if (index < entries.items.size() && entries.items[index] == c) {
        // Erasing would shift later entries under a running ListPass and make their stored indexes
        // wrong.
        entries.items[index] = nullptr;
        ++entries.holes;
    }
    c->passIndex_[list] = Component::kNotListed;
}

namespace {

// Squeezes the nulls out of `items`, keeping the order, and tells each survivor its new index.
template <class T, class SetIndex>
void Squeeze(std::vector<T*>& items, std::size_t& holes, bool whenWorthIt, SetIndex setIndex) {
    // When asked to judge the worth, it waits until a quarter of the entries are holes: of 100
    // entries, 24 holes are left and 25 are squeezed out. This spares a full walk for every single
    // removal.
    if (holes == 0 || (whenWorthIt && holes * 4 < items.size())) return;
    std::size_t n = 0;
    for (T* item : items) {
        if (!item) continue;
        setIndex(item, n);
        // The write position never gets ahead of the read position, so the list can be packed in
        // place.
        items[n++] = item;
    }
    items.resize(n);
    holes = 0;
}

}  // namespace

void World::Compact(bool whenWorthIt) {
    // A running pass holds an index and a count into these lists; moving entries now would make it
    // skip or repeat components.
    if (passes > 0) return;
    Squeeze(components, componentHoles, whenWorthIt, [](Component* c, std::size_t i) { c->listIndex_ = i; });
    Squeeze(objects, objectHoles, whenWorthIt, [](SceneObject* o, std::size_t i) { o->listIndex_ = i; });
    for (int list = 0; list < kPassListCount; ++list) {
        Squeeze(passLists[list].items, passLists[list].holes, whenWorthIt,
                [list](Component* c, std::size_t i) { c->passIndex_[list] = static_cast<std::uint32_t>(i); });
    }
}

BusyScope::BusyScope() { ++TheWorld().busy; }

BusyScope::~BusyScope() {
    World& w = TheWorld();
    // The count is already 0 while the queue is drained, so DestroyNow carries the requests out
    // instead of queueing them again.
    if (--w.busy > 0) return;
    // In order of request; destroys that these ask for join the end of the queue, and a
    // nested scope goes on from where this one is.
    while (w.deferredHead < w.deferredImmediate.size()) {
        // The reference is copied and the head advanced before the destroy, because DestroyNow
        // opens a scope of its own whose end drains the rest and clears the queue. With three
        // requests, the first destroy finishes the other two; back here head and size are both 0
        // and the loop ends.
        ObjectRef next = w.deferredImmediate[w.deferredHead++];
        if (Object* o = next.Get()) Lifecycle::DestroyNow(o);
    }
    w.deferredImmediate.clear();
    w.deferredHead = 0;
}

void Lifecycle::LogEscaped(Component* c, const char* callback, const char* what) {
    std::string origin = callback;
    origin += " of ";
    origin += Types::FullName(typeid(*c));
    if (c->sceneObject_) origin += " on \"" + c->sceneObject_->name + "\"";
    Debug::LogException(std::string_view(what), origin);
}

// ---- 2. Activation ----------------------------------------------------------------------

void Lifecycle::ActivateComponent(Component* c) {
    if (!c || c->destroying_ || !c->sceneObject_) return;
    SceneObject* o = c->sceneObject_;
    if (!o->activeInHierarchy_ || o->destroying_) return;
    // Nothing is left to deliver: the component was created and has either had its OnEnabled or is
    // disabled.
    if (c->created_ && (c->enabledDelivered_ || !c->enabled_)) return;
    World& w = TheWorld();
    // During a load the component only queues up, and FlushPendingActivation brings it back here
    // later.
    if (w.loadDepth > 0) {
        w.pendingActivation.emplace_back(c);
        return;
    }
    // A destroy asked for inside OnCreate or OnEnabled takes effect when this scope closes, at the
    // latest when an outer one does. The component may be gone by then, so callers must not rely
    // on the pointer afterwards.
    BusyScope busy;
    if (!c->created_) {
        c->created_ = true;
        Call(c, "OnCreate", [c] { c->OnCreate(); });
    }
    // Checked again because OnCreate may have disabled the component or deactivated its object.
    if (c->enabled_ && !c->enabledDelivered_ && o->activeInHierarchy_ && !c->destroying_) {
        c->enabledDelivered_ = true;
        // Queued before OnEnabled runs. If that callback disables the component again, RunStarts
        // finds enabledDelivered_ false and drops the entry without a start.
        w.WantStart(c);
        Call(c, "OnEnabled", [c] { c->OnEnabled(); });
    }
}

// Needs loadDepth to be back at 0: otherwise ActivateComponent would put the components straight
// back in the queue and the loop would not end. The batch is swapped out because callbacks may
// queue more while it is walked, and it holds references because one callback may destroy a later
// entry.
void Lifecycle::FlushPendingActivation() {
    World& w = TheWorld();
    while (!w.pendingActivation.empty()) {
        std::vector<Ref<Component>> batch;
        batch.swap(w.pendingActivation);
        for (const Ref<Component>& ref : batch)
            if (Component* c = ref.Get()) ActivateComponent(c);
    }
}

namespace {

// Objects below `o` (itself included) whose activeInHierarchy follows o's, in pre-order.
void CollectFollowers(SceneObject* o, std::vector<SceneObject*>& out) {
    out.push_back(o);
    for (std::size_t i = 0; i < o->childCount(); ++i) {
        SceneObject* child = o->GetChild(i);
        // A child switched off by itself is inactive whatever its parents do, so its whole branch
        // is left out.
        if (child->activeSelf()) CollectFollowers(child, out);
    }
}

// Children come before their parent: A with children B and D, and C under B, gives C, B, D, A.
void CollectPostOrder(SceneObject* o, std::vector<SceneObject*>& out) {
    for (std::size_t i = 0; i < o->childCount(); ++i) CollectPostOrder(o->GetChild(i), out);
    out.push_back(o);
}

}  // namespace

void Lifecycle::RefreshActive(SceneObject* o) {
    // A root behaves as if it had an active parent.
    bool parentActive = o->parent_ ? o->parent_->activeInHierarchy_ : true;
    bool now = parentActive && o->activeSelf_;
    // Switching an object on under an inactive parent ends here, as its effective state stays the
    // same.
    if (now == o->activeInHierarchy_) return;
    BusyScope busy;
    std::vector<SceneObject*> changed;
    CollectFollowers(o, changed);
    // The whole branch gets its new state before the first callback runs, so a callback that looks
    // at a parent or child sees no mixture of old and new.
    for (SceneObject* x : changed) {
        x->activeInHierarchy_ = now;
        x->StateChanged();
    }
    // Copied out because callbacks may add components or objects, which could move the vectors
    // being walked.
    std::vector<Ref<Component>> components;
    for (SceneObject* x : changed)
        for (const auto& c : x->components_) components.emplace_back(c.get());
    for (const Ref<Component>& ref : components) {
        Component* c = ref.Get();
        if (!c) continue;
        if (now) {
            ActivateComponent(c);
        } else {
            // Routines belong to active objects: deactivating stops them for good.
            if (c->hasRoutines_) RoutineRunner::StopOwnedBy(c);
            if (c->enabledDelivered_) {
                // Cleared so that OnDisabled follows an OnEnabled exactly once, and so that a
                // later activation delivers OnEnabled again.
                c->enabledDelivered_ = false;
                Call(c, "OnDisabled", [c] { c->OnDisabled(); });
            }
        }
    }
}

// ---- 3. Reparenting ---------------------------------------------------------------------

OwnedList<SceneObject>* Lifecycle::Siblings(SceneObject* o) {
    // A child sits in its parent's list and a root in its scene's. Null means the object is in
    // neither, and callers must check for it.
    if (o->parent_) return &o->parent_->children_;
    return o->scene_ ? &o->scene_->roots_ : nullptr;
}

// Hands ownership to the caller; dropping the result destroys the object. parent_ and scene_ keep
// their old values, so a caller that keeps the object has to set them.
std::unique_ptr<SceneObject> Lifecycle::Detach(SceneObject* o) {
    auto* list = Siblings(o);
    if (!list) return nullptr;
    auto it = list->find(o);
    if (it == list->end()) return nullptr;
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list->erase(it);
    return owned;
}

void Lifecycle::Reparent(SceneObject* o, SceneObject* newParent, bool keepWorldPose) {
    // Asking for the current parent does nothing, which includes a root moved to the root: its
    // place among its siblings stays.
    if (!o || o->destroying_ || newParent == o->parent_) return;
    if (newParent && newParent->destroying_) {
        Debug::LogWarning("\"" + o->name + "\" cannot be moved under \"" + newParent->name +
                          "\", which is being destroyed");
        return;
    }
    // If the object is found on the way up from the new parent, the move would close a ring of
    // objects owning each other, cut off from the scene.
    for (SceneObject* p = newParent; p; p = p->parent_) {
        if (p == o) {
            Debug::LogError("\"" + o->name + "\" cannot become a child of itself or of its own descendant");
            return;
        }
    }
    Transform* t = o->transform_;
    // The world pose and the scene depend on the old parent chain, so they are read before the
    // object is detached.
    Vector3 worldPosition = t->position();
    Quaternion worldRotation = t->rotation();
    Vector3 worldScale = t->lossyScale();
    Scene* scene = o->scene();
    std::unique_ptr<SceneObject> owned = Detach(o);
    if (!owned) return;
    if (newParent) {
        o->parent_ = newParent;
        o->scene_ = nullptr;
        newParent->children_.push_back(std::move(owned));
    } else {
        o->parent_ = nullptr;
        // An object leaving its parent stays in the scene it was in, unless that scene is no
        // longer loaded; then it goes to the active one.
        Scene* target = scene && scene->isLoaded() ? scene : &SceneManager::GetActiveScene();
        o->scene_ = target;
        target->roots_.push_back(std::move(owned));
    }
    if (keepWorldPose) {
        if (newParent) {
            Transform* pt = newParent->transform_;
            Vector3 ps = pt->lossyScale();
            t->localPosition_ = pt->InverseTransformPoint(worldPosition);
            t->localRotation_ = (Quaternion::Inverse(pt->rotation()) * worldRotation).normalized();
            // Divides out the new parent's scale per axis: a world scale of 6 under a parent of 2
            // gives a local 3. An axis the parent flattens to 0 gets 0 instead of a division by
            // zero.
            t->localScale_ = {ps.x != 0.0f ? worldScale.x / ps.x : 0.0f, ps.y != 0.0f ? worldScale.y / ps.y : 0.0f,
                              ps.z != 0.0f ? worldScale.z / ps.z : 0.0f};
        } else {
            t->localPosition_ = worldPosition;
            t->localRotation_ = worldRotation;
            t->localScale_ = worldScale;
        }
    }
    // Needed even when the local pose was not touched, because under another parent the same local
    // values give another world pose.
    t->Changed();
    ++SceneObject::hierarchyVersion_;
    t->OnTransformParentChanged();
    // Comes last, so that OnEnabled or OnDisabled, which the new parent's state may bring about,
    // run with the tree and the pose already settled.
    RefreshActive(o);
}

// ---- 4. Destruction ---------------------------------------------------------------------

void Lifecycle::DestroyNow(Object* object) {
    if (auto* o = dynamic_cast<SceneObject*>(object)) {
        DestroyObjectNow(o);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        DestroyComponentNow(c);
    }
    World& w = TheWorld();
    // The object may be gone by now, so only the world is touched. Inside a frame the squeeze is
    // left to ProcessEndOfFrame.
    if (!w.inFrame && w.busy == 0) w.Compact(/*whenWorthIt=*/true);
}

// Goes over the branch in separate rounds: mark everything, then OnDisabled, then OnDestroyed, and
// only then free it. During either callback the other objects of the branch therefore still exist.
void Lifecycle::DestroyObjectNow(SceneObject* o) {
    World& w = TheWorld();
    if (o->destroying_) return;
    // The object is not marked yet, so until the queue is drained it goes on as a normal live
    // object.
    if (w.busy > 0) {
        w.deferredImmediate.emplace_back(o);
        return;
    }
    BusyScope busy;
    std::vector<SceneObject*> order;  // children first
    CollectPostOrder(o, order);
    for (SceneObject* x : order) {
        // Marking the whole branch first freezes it: Reparent, ActivateComponent and AddComponent
        // turn down marked objects, and a second destroy returns at once. The rounds below rely on
        // this for their plain pointers.
        x->destroying_ = true;
        x->MarkDestroyRequested();
        x->StateChanged();
        for (const auto& c : x->components_) {
            c->destroying_ = true;
            c->MarkDestroyRequested();
            if (c->hasRoutines_) RoutineRunner::StopOwnedBy(c.get());
        }
    }
    for (SceneObject* x : order) {
        for (std::size_t i = 0; i < x->components_.size(); ++i) {
            Component* c = x->components_[i].get();
            if (c->enabledDelivered_) {
                c->enabledDelivered_ = false;
                Call(c, "OnDisabled", [c] { c->OnDisabled(); });
            }
        }
    }
    for (SceneObject* x : order) {
        for (std::size_t i = 0; i < x->components_.size(); ++i) {
            Component* c = x->components_[i].get();
            // Pairs with OnCreate: a component whose object was never active has had no OnCreate
            // and gets no OnDestroyed.
            if (c->created_) Call(c, "OnDestroyed", [c] { c->OnDestroyed(); });
        }
    }
    // Taken out of its sibling list before it is freed, so destructors do not meet a
    // half-destroyed entry there. Its children go with it, as it owns them.
    std::unique_ptr<SceneObject> owned = Detach(o);
    owned.reset();
}

void Lifecycle::DestroyComponentNow(Component* c) {
    World& w = TheWorld();
    if (c->destroying_ || !c->sceneObject_) return;
    SceneObject* o = c->sceneObject_;
    // Other code, such as Reparent, uses transform_ without a null check, so an object must keep
    // its transform for as long as it lives.
    if (o->transform_ == c) {
        Debug::LogError("The Transform of \"" + o->name + "\" cannot be destroyed; destroy the object instead");
        return;
    }
    if (w.busy > 0) {
        w.deferredImmediate.emplace_back(c);
        return;
    }
    BusyScope busy;
    c->destroying_ = true;
    c->MarkDestroyRequested();
    if (c->hasRoutines_) RoutineRunner::StopOwnedBy(c);
    if (c->enabledDelivered_) {
        c->enabledDelivered_ = false;
        Call(c, "OnDisabled", [c] { c->OnDisabled(); });
    }
    if (c->created_) Call(c, "OnDestroyed", [c] { c->OnDestroyed(); });
    // Looked up only after the callbacks, which may have added components and so moved the vector.
    for (auto it = o->components_.begin(); it != o->components_.end(); ++it) {
        if (it->get() == c) {
            // The owner is moved out and its entry erased first, so the destructor runs when the
            // object's list no longer holds the component.
            std::unique_ptr<Component> owned = std::move(*it);
            o->components_.erase(it);
            owned.reset();
            break;
        }
    }
}

void Lifecycle::ProcessEndOfFrame() {
    World& w = TheWorld();
    if (!w.timedDestroys.empty()) {
        const double now = Time::timeAsDouble();
        for (auto& t : w.timedDestroys) {
            // Requests that have come due join the end-of-frame queue and are carried out in this
            // same call.
            if (t.object && t.due <= now) {
                w.endOfFrameDestroys.push_back(t.object);
                t.object = nullptr;
            }
        }
        std::erase_if(w.timedDestroys, [](const World::TimedDestroy& t) { return !t.object; });
    }
    // Destroy requests made by OnDisabled / OnDestroyed of this pass join it.
    for (std::size_t i = 0; i < w.endOfFrameDestroys.size(); ++i) {
        // Copied, because a callback may add to the vector during DestroyNow and move its storage.
        ObjectRef ref = w.endOfFrameDestroys[i];
        if (Object* o = ref.Get()) DestroyNow(o);
    }
    w.endOfFrameDestroys.clear();
    w.Compact(/*whenWorthIt=*/true);
}

void Lifecycle::DestroyEverything() {
    World& w = TheWorld();
    w.pendingLoads.clear();
    w.endOfFrameDestroys.clear();
    w.timedDestroys.clear();
    // Callbacks may make new objects while the old ones go; a bounded number of rounds keeps
    // a callback that always makes another from holding teardown forever.
    for (int round = 0; round < 64; ++round) {
        // A round that finds no roots in any scene ends the loop early.
        bool any = false;
        for (auto& scene : w.scenes) {
            while (!scene->roots_.empty()) {
                any = true;
                SceneObject* root = scene->roots_.front().get();
                DestroyObjectNow(root);
                // Should the root survive (it was already mid-destruction), drop it here.
                if (!scene->roots_.empty() && scene->roots_.front().get() == root) {
                    auto owned = std::move(scene->roots_.front());
                    scene->roots_.erase(scene->roots_.begin());
                }
            }
        }
        if (!any) break;
    }
    // Roots still left after the last round are freed here without going through DestroyObjectNow.
    for (auto& scene : w.scenes) scene->roots_.clear();
    w.scenes.clear();
    w.active = nullptr;
    w.persistent = nullptr;
    w.pendingActivation.clear();
    w.deferredImmediate.clear();
    w.loadDepth = 0;
    w.Compact();
}

// ---- 5. Frame passes --------------------------------------------------------------------

namespace {

// Over every component (the application events, which any component may take).
template <class Wanted, class Run>
void Pass(Wanted&& wanted, Run&& run) {
    World& w = TheWorld();
    ++w.passes;
    // Components added during the pass wait for the next one: the count is taken up front.
    const std::size_t n = w.components.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Read through the vector each time, as a callback may add components and move its
        // storage. A component removed during the pass shows up as null.
        Component* c = w.components[i];
        if (c && wanted(c)) run(c);
    }
    --w.passes;
}

// Over one pass list, the same way: entries added during the pass wait for the next one, and
// removed ones are null until the list is squeezed.
template <class Run>
void ListPass(PassList list, Run&& run) {
    World& w = TheWorld();
    ++w.passes;
    const std::size_t n = w.passLists[list].items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = w.passLists[list].items[i];
        // A component gets no frame callback before its OnStart, and one that is disabled during
        // the pass is skipped if its turn has not come yet.
        if (c && c->hasStarted() && c->isActiveAndEnabled()) run(c);
    }
    --w.passes;
}

}  // namespace

void Lifecycle::RunStarts() {
    World& w = TheWorld();
    World::PassEntries& starts = w.passLists[kStartList];
    // Sorting moves entries, so it waits until no pass is running; the flag stays set and a later
    // call does it.
    if (w.startsUnordered && w.passes == 0) {
        // The comparison below reads creationOrder_ from every entry, so all nulls must be out
        // first.
        w.Compact();
        std::sort(starts.items.begin(), starts.items.end(),
                  [](const Component* a, const Component* b) { return a->creationOrder_ < b->creationOrder_; });
        for (std::size_t i = 0; i < starts.items.size(); ++i) {
            // RemoveFrom finds entries by this index, so it has to follow the new order.
            starts.items[i]->passIndex_[kStartList] = static_cast<std::uint32_t>(i);
        }
        w.startsUnordered = false;
    }
    ++w.passes;
    // Components queued by an OnStart of this pass lie beyond the count and start on the next
    // call.
    const std::size_t n = starts.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = starts.items[i];
        if (!c) continue;
        // Each leaves the list once it has started, or when it is no longer enabled and active
        // (it joins again when it is).
        starts.items[i] = nullptr;
        ++starts.holes;
        c->passIndex_[kStartList] = Component::kNotListed;
        if (c->started_ || !c->enabledDelivered_ || c->destroying_) continue;
        // Set before the call, so that disabling and enabling the component inside OnStart does
        // not queue it for a second start.
        c->started_ = true;
        Call(c, "OnStart", [c] { c->OnStart(); });
    }
    --w.passes;
}

void Lifecycle::RunFrame() {
    ListPass(kFrameList, [](Component* c) { Call(c, "OnFrame", [c] { c->OnFrame(); }); });
}

void Lifecycle::RunLateFrame() {
    ListPass(kLateFrameList, [](Component* c) { Call(c, "OnLateFrame", [c] { c->OnLateFrame(); }); });
}

void Lifecycle::RunPhysicsStep() {
    ListPass(kPhysicsStepList, [](Component* c) { Call(c, "OnPhysicsStep", [c] { c->OnPhysicsStep(); }); });
}

void Lifecycle::RunDrawOverlay() {
    ListPass(kDrawOverlayList, [](Component* c) { Call(c, "OnDrawOverlay", [c] { c->OnDrawOverlay(); }); });
}

namespace {
bool ReceivesAppEvents(const Component* c) {
    // A disabled component still gets application events while its object is active and it is not
    // being destroyed, unlike the frame callbacks, which need it enabled.
    return c->isActiveAndEnabled() || (c->sceneObject() && c->sceneObject()->activeInHierarchy() && !c->isDestroying());
}
}  // namespace

void Lifecycle::SendAppPause(bool paused) {
    // Only OnCreate must have run: a component still waiting for its OnStart is told too.
    Pass([](Component* c) { return c->created_ && ReceivesAppEvents(c); },
         [paused](Component* c) { Call(c, "OnAppPause", [c, paused] { c->OnAppPause(paused); }); });
}

void Lifecycle::SendAppFocus(bool focused) {
    Pass([](Component* c) { return c->created_ && ReceivesAppEvents(c); },
         [focused](Component* c) { Call(c, "OnAppFocus", [c, focused] { c->OnAppFocus(focused); }); });
}

void Lifecycle::SendAppQuit() {
    Pass([](Component* c) { return c->created_ && ReceivesAppEvents(c); },
         [](Component* c) { Call(c, "OnAppQuit", [c] { c->OnAppQuit(); }); });
}

}  // namespace engine::detail
