/*
 * Ties a component to its scene object, the world's lists and its routines. Until the component is
 * created, enabling changes only a flag; after that it also delivers OnEnabled or OnDisabled, and
 * enabledDelivered_ stops either from being repeated. Routines go to RoutineRunner with this
 * component as owner, which is how they are found and stopped later.
 */
#include "engine/scene/Component.h"

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

Component::Component() = default;

Component::~Component() {
    detail::TheWorld().Unregister(this);
    if (hasRoutines_) RoutineRunner::StopOwnedBy(this);
}

Transform* Component::transform() const { return sceneObject_ ? sceneObject_->transform() : nullptr; }

const std::string& Component::tag() const {
    static const std::string none;
    return sceneObject_ ? sceneObject_->tag : none;
}

bool Component::CompareTag(std::string_view t) const { return sceneObject_ && sceneObject_->tag == t; }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    if (sceneObject_ && sceneObject_->transform() == this) return;  // a transform is always on
    enabled_ = enabled;
    if (!created_ || destroying_ || !sceneObject_) return;
    if (enabled) {
        if (sceneObject_->activeInHierarchy() && !enabledDelivered_) {
            // Set before the callback, so a SetEnabled(false) made inside OnEnabled finds it true
            // and delivers OnDisabled.
            enabledDelivered_ = true;
            detail::TheWorld().WantStart(this);
            detail::Lifecycle::Call(this, "OnEnabled", [this] { OnEnabled(); });
        }
    } else if (enabledDelivered_) {
        enabledDelivered_ = false;
        detail::Lifecycle::Call(this, "OnDisabled", [this] { OnDisabled(); });
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!sceneObject_ || destroying_ || sceneObject_->isDestroying() || !sceneObject_->activeInHierarchy()) {
        Debug::LogWarning("A routine could not be started because the object \"" +
                          (sceneObject_ ? sceneObject_->name : std::string()) + "\" is inactive or destroyed");
        return {};
    }
    // Set before Start, which runs the routine to its first wait: a StopAllRoutines call in that
    // stretch would otherwise do nothing.
    hasRoutines_ = true;
    return RoutineRunner::Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle handle) { RoutineRunner::Stop(handle); }

void Component::StopAllRoutines() {
    if (hasRoutines_) RoutineRunner::StopOwnedBy(this);
}

}  // namespace engine
