#pragma once
// The engine's scene bookkeeping (internal to engine/): every live object and component in
// creation order, the scenes, pending destroys and held-back OnCreate calls, and the
// lifecycle operations that walk them. Game code uses SceneObject, Scene and Objects.h.
//
// Sections:
//   1. World (the lists)
//   2. Lifecycle (activation, destruction, reparenting, the frame passes)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine::detail {

// ---- 1. World ---------------------------------------------------------------------------

struct World {
    // Creation order. Destroyed entries become null and are squeezed out later (when no pass
    // runs and enough of a list is holes, so a run of destroys costs linear time), so a pass
    // over a list never sees it change shape.
    std::vector<Component*> components;
    std::vector<SceneObject*> objects;
    std::size_t componentHoles = 0;
    std::size_t objectHoles = 0;

    // One list per pass (PassList), each in creation order with the same holes rule: the
    // components waiting for OnStart (enabled and active, not started), and for each per-frame
    // callback the components whose class overrides it. A pass walks its list only.
    struct PassEntries {
        std::vector<Component*> items;
        std::size_t holes = 0;
    };
    PassEntries passLists[kPassListCount];
    // A component joined the start list out of creation order: it is sorted before the pass.
    bool startsUnordered = false;
    std::uint64_t lastStartOrder = 0;  // the latest creation order that joined the start list
    std::uint64_t nextCreationOrder = 1;

    std::vector<std::unique_ptr<Scene>> scenes;
    Scene* active = nullptr;
    Scene* persistent = nullptr;
    SceneManager::SceneSource sceneSource;
    std::vector<std::pair<std::string, LoadSceneMode>> pendingLoads;

    // While a walk over a hierarchy runs (activation, destruction), immediate destroys that its
    // callbacks ask for wait until the walk is over, so the walk never meets freed objects.
    int busy = 0;
    std::vector<ObjectRef> deferredImmediate;
    std::size_t deferredHead = 0;  // the next one to run

    int loadDepth = 0;
    std::vector<Ref<Component>> pendingActivation;

    bool inFrame = false;
    std::vector<ObjectRef> endOfFrameDestroys;
    struct TimedDestroy {
        ObjectRef object;
        double due;
    };
    std::vector<TimedDestroy> timedDestroys;

    void Register(Component* c);
    void Unregister(Component* c);
    void Register(SceneObject* o);
    void Unregister(SceneObject* o);
    // A component became enabled and active and has not started: it waits for OnStart.
    void WantStart(Component* c);
    // Squeezes out the holes when no pass over the lists is under way: of every list, or with
    // `whenWorthIt` only of lists that are at least a quarter holes.
    void Compact(bool whenWorthIt = false);
    int passes = 0;

private:
    void AddTo(PassList list, Component* c);
    void RemoveFrom(PassList list, Component* c);
};

World& TheWorld();

struct BusyScope {
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// ---- 2. Lifecycle -----------------------------------------------------------------------

struct Lifecycle {
    // OnCreate (first time) and OnEnabled, when the object is active; held back in a load scope.
    static void ActivateComponent(Component* c);
    // Recomputes activeInHierarchy below `o` and delivers the callbacks of what changed.
    static void RefreshActive(SceneObject* o);
    static void Reparent(SceneObject* o, SceneObject* newParent, bool keepWorldPose);
    // Takes the object out of its owner (parent or scene) and hands over ownership.
    static std::unique_ptr<SceneObject> Detach(SceneObject* o);
    // The list that owns `o` (its parent's children or its scene's roots).
    static OwnedList<SceneObject>* Siblings(SceneObject* o);
    static void LoadSceneNow(const std::string& name, LoadSceneMode mode);
    static void ProcessPendingLoads();
    static void DestroyNow(Object* object);
    static void FlushPendingActivation();
    static void ProcessEndOfFrame();
    // Destroys every object of every scene, the persistent one included (engine teardown).
    static void DestroyEverything();

    // Frame passes, over components in creation order.
    static void RunStarts();
    static void RunFrame();
    static void RunLateFrame();
    static void RunPhysicsStep();
    static void SendAppPause(bool paused);
    static void SendAppFocus(bool focused);
    static void SendAppQuit();
    static void RunDrawOverlay();

    // Runs one callback inside the exception boundary; what escapes is logged with the
    // callback's name, the component's class and its object's name.
    template <class F>
    static void Call(Component* c, const char* callback, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            LogEscaped(c, callback, e.what());
        } catch (...) {
            LogEscaped(c, callback, "unknown exception");
        }
    }
    static void LogEscaped(Component* c, const char* callback, const char* what);

private:
    static void DestroyObjectNow(SceneObject* o);
    static void DestroyComponentNow(Component* c);
};

}  // namespace engine::detail
