#pragma once
// The engine's scene bookkeeping (internal to engine/): every live object and component in
// creation order, the scenes, pending destroys and held-back OnCreate calls, and the
// lifecycle operations that walk them. Game code uses SceneObject, Scene and Objects.h.
//
// Sections:
//   1. World (the lists)
//   2. Lifecycle (activation, destruction, reparenting, the frame passes)

#include <cstddef>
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
    // Creation order. Destroyed entries become null and are squeezed out at the end of the
    // frame (or at once outside frames), so a pass over the list never sees it change shape.
    std::vector<Component*> components;
    std::vector<SceneObject*> objects;
    bool listsHaveHoles = false;

    std::vector<std::unique_ptr<Scene>> scenes;
    Scene* active = nullptr;
    Scene* persistent = nullptr;
    SceneManager::SceneSource sceneSource;
    std::vector<std::pair<std::string, LoadSceneMode>> pendingLoads;

    // While a walk over a hierarchy runs (activation, destruction), immediate destroys that its
    // callbacks ask for wait until the walk is over, so the walk never meets freed objects.
    int busy = 0;
    std::vector<ObjectRef> deferredImmediate;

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
    // Squeezes out the holes (only when no pass over the lists is under way).
    void Compact();
    int passes = 0;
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
    static std::vector<std::unique_ptr<SceneObject>>* Siblings(SceneObject* o);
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
