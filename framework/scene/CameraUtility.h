#pragma once
// CameraUtility: the main camera, cached. Looking the main camera up walks every camera, so
// per-frame code reads it through here; a cached camera that has been destroyed is looked up
// again on the next read.

#include "engine/core/Ref.h"

namespace engine {
class Camera;
}

class CameraUtility {
public:
    // The cached camera; null when the scene has no main camera.
    static engine::Camera* mainCamera();

private:
    static inline engine::Ref<engine::Camera> cachedCamera;
};
