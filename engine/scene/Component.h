#pragma once
// Component: behaviour attached to one scene object. The engine calls the virtual callbacks
// below (all empty by default); a component overrides the ones it needs.
//
// Lifecycle, in order:
//   OnCreate     once, when the component's object is first active in the hierarchy: inside
//                AddComponent on an active object, inside SetActive(true), or, for a scene
//                or a hierarchy being built (scene loading, Instantiate), once the whole of
//                it exists, so that every OnCreate of a loaded scene runs before any OnStart.
//   OnEnabled    right after OnCreate when enabled, and whenever it becomes enabled and active.
//   OnStart      once, for an enabled component, just before its first frame (step 3 of the
//                next frame; a component added during a frame starts in the frame after).
//   OnFrame / OnLateFrame / OnPhysicsStep   while enabled and active, after OnStart.
//   OnDisabled   when it becomes disabled or inactive, and before OnDestroyed.
//   OnDestroyed  once, when it or its object is destroyed (only if OnCreate ran).
// Include "engine/scene/SceneObject.h" to use the component look-ups (GetComponent...).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/routines/Routine.h"
#include "engine/types/Fields.h"

namespace engine {

class Collider;
class SceneObject;
class Transform;

namespace detail {
struct World;
struct Lifecycle;

// The engine's lists of components, one per pass: those waiting for OnStart, and those whose
// class overrides each per-frame callback.
enum PassList : std::uint8_t {
    kStartList,
    kFrameList,
    kLateFrameList,
    kPhysicsStepList,
    kDrawOverlayList,
    kPassListCount,
};
}  // namespace detail

class Component : public Object {
public:
    Component();
    ~Component() override;

    SceneObject* sceneObject() const { return sceneObject_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    // Runs OnEnabled / OnDisabled when the component is created and its object active.
    void SetEnabled(bool enabled);
    // Enabled, on an active object, and created.
    bool isActiveAndEnabled() const { return enabledDelivered_; }
    bool hasStarted() const { return started_; }
    // True from the start of its destruction (its last callbacks may still be running).
    bool isDestroying() const { return destroying_; }

    // The object's tag and name, for brevity.
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Runs the routine to its first wait; it then belongs to this component and stops when the
    // object is destroyed or deactivated (not when only this component is disabled). On an
    // inactive or dying object nothing starts and the handle names nothing.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Saved fields, for scene loading, Instantiate's copy and serializers. Overrides call the
    // base's first.
    virtual void Fields(FieldVisitor&) {}

    virtual void OnCreate() {}
    virtual void OnStart() {}
    virtual void OnFrame() {}
    virtual void OnLateFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnDestroyed() {}
    virtual void OnTriggerContact(Collider& /*other*/) {}
    virtual void OnTriggerLeave(Collider& /*other*/) {}
    virtual void OnAppPause(bool /*paused*/) {}
    virtual void OnAppFocus(bool /*focused*/) {}
    virtual void OnAppQuit() {}
    virtual void OnDrawDebug() {}
    virtual void OnDrawOverlay() {}

private:
    friend class SceneObject;
    friend struct detail::World;
    friend struct detail::Lifecycle;

    static constexpr std::uint32_t kNotListed = static_cast<std::uint32_t>(-1);
    static constexpr std::uint8_t kCallbacksUnknown = 0xff;

    SceneObject* sceneObject_ = nullptr;
    std::size_t listIndex_ = static_cast<std::size_t>(-1);
    // Creation order across the whole engine (the order of every pass).
    std::uint64_t creationOrder_ = 0;
    // Where the component stands in each pass list, or kNotListed.
    std::uint32_t passIndex_[detail::kPassListCount] = {kNotListed, kNotListed, kNotListed, kNotListed, kNotListed};
    // FrameCallback bits of its class; set by whoever made it, else looked up when it is listed.
    std::uint8_t frameCallbacks_ = kCallbacksUnknown;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool enabledDelivered_ = false;
    bool destroying_ = false;
    bool hasRoutines_ = false;
};

}  // namespace engine
