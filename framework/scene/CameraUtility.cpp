/*
 * Fills the shared camera cache on demand; while it stays empty, each read searches again.
 */
#include "framework/scene/CameraUtility.h"

#include "engine/render/Camera.h"

engine::Camera* CameraUtility::mainCamera() {
    if (!cachedCamera) cachedCamera = engine::Camera::main();
    return cachedCamera.Get();
}
