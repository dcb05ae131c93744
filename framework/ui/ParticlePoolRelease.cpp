#include "framework/ui/ParticlePoolRelease.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(ParticlePoolRelease, engine::Component);

void ParticlePoolRelease::OnParticleSystemStopped() {
    engine::SceneObject* self = sceneObject();
    if (!self) return;
    if (releaseToPool) {
        // A copy: releasing may replace the operation of this very component.
        auto release = releaseToPool;
        release(*self);
        return;
    }
    self->SetActive(false);
}
