#pragma once
// ParticlePoolRelease: gives a pooled particle effect back to its pool when its particles
// stop (the particle system's stop action must be set to call back). The pool that hands the
// effect out sets `releaseToPool`; without one the object is simply deactivated, which is how
// a pool of inactive copies sees a copy as free again.

#include <functional>

#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

class ParticlePoolRelease : public engine::Component, public engine::ParticleSystemStoppedListener {
public:
    // The pool's release operation for this object; it deactivates the object for reuse.
    std::function<void(engine::SceneObject&)> releaseToPool;

    void OnParticleSystemStopped() override;
};
