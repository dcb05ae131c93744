/*
 * Moves one main camera between poses lent by other cameras. SetActiveCamera selects a placement,
 * then copies its pose at once or starts a tween; while no tween runs, OnPhysicsStep keeps
 * copying. The caller's callback runs right away for an unknown id or an instant switch, otherwise
 * when the blend ends or is cut short.
 */
#include "game/camera/CameraManager.h"

#include <utility>

#include "engine/log/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

ENGINE_REGISTER(CameraManager, engine::Component);

void CameraManager::OnCreate() {
    instance = this;
    activeConfig = cameras.empty() ? -1 : 0;
    for (Config& config : cameras)
        if (config.camera) config.camera->SetEnabled(false);
}

CameraManager::Config* CameraManager::FindConfig(const std::string& id) {
    for (Config& config : cameras)
        if (config.id == id) return &config;
    return nullptr;
}

engine::Camera* CameraManager::ActiveCamera() {
    // The index is a public, visited field and the list can change, so the range is checked at
    // each use.
    if (activeConfig < 0 || activeConfig >= static_cast<int>(cameras.size())) return nullptr;
    return cameras[static_cast<std::size_t>(activeConfig)].camera.Get();
}

void CameraManager::StopBlend() {
    if (!transitioning) return;
    blend.Cancel();
    transitioning = false;
    // Moved out first: the callback may start the next blend.
    std::function<void()> callback = std::exchange(blendCallback, nullptr);
    if (callback) callback();
}

void CameraManager::SetActiveCamera(const std::string& id, float transitionTime, std::function<void()> callback) {
    Config* config = FindConfig(id);
    if (!config) {
        engine::Debug::LogWarning("CameraManager: no camera placement \"" + id + "\"; the view stays where it is");
        if (callback) callback();
        return;
    }
    // The replaced blend's callback runs inside this call, before the new placement becomes
    // active.
    StopBlend();
    // The distance from the start of the array is the index: the third entry gives 2.
    activeConfig = static_cast<int>(config - cameras.data());
    engine::Camera* main = mainCamera.Get();
    // Without a main or placement camera there is nothing to blend, but the callback must still
    // run, so these cases share the instant path.
    if (transitionTime <= 0.0f || !main || !config->camera) {
        ForceCameraPositionUpdate();
        if (callback) callback();
        return;
    }
    transitioning = true;
    blendCallback = std::move(callback);
    const int serial = ++blendSerial;
    const engine::Vector3 startPosition = main->transform()->position();
    const engine::Quaternion startRotation = main->transform()->rotation();
    // The tween can outlast the manager or the placement's camera, so its callbacks hold Refs and
    // look them up at each call.
    engine::Ref<CameraManager> self(this);
    engine::Ref<engine::Camera> target = config->camera;
    blend = Tavik::Core::SimpleAnimation::Animate(
        transitionTime, 0.0f, Tavik::Core::SimpleAnimation::TimeStep::SMOOTH,
        [self, target, startPosition, startRotation](float t) {
            CameraManager* manager = self.Get();
            engine::Camera* to = target.Get();
            engine::Camera* view = manager ? manager->mainCamera.Get() : nullptr;
            if (!to || !view) return;
            // The pose is read at each step, so the blend heads for a placement that moves. From x
            // 0 towards x 10, t 0.25 gives 2.5.
            const engine::Transform* pose = to->transform();
            view->transform()->SetPositionAndRotation(
                startPosition + (pose->position() - startPosition) * engine::Mathf::Clamp01(t),
                engine::Quaternion::Slerp(startRotation, pose->rotation(), t));
        },
        [self, serial] {
            CameraManager* manager = self.Get();
            // If blend 4 reports its end while blend 5 runs, the serials differ and the newer
            // blend is left alone. Once the manager is gone, the callback is dropped.
            if (!manager || !manager->transitioning || manager->blendSerial != serial) return;
            manager->transitioning = false;
            std::function<void()> done = std::exchange(manager->blendCallback, nullptr);
            if (done) done();
        });
}

void CameraManager::ForceCameraPositionUpdate() {
    engine::Camera* from = ActiveCamera();
    engine::Camera* main = mainCamera.Get();
    if (!from || !main) return;
    main->transform()->SetPositionAndRotation(from->transform()->position(), from->transform()->rotation());
}

void CameraManager::UpdateCamera(const std::string& id, engine::Camera* camera) {
    if (Config* config = FindConfig(id)) {
        // A running blend keeps heading for the camera it captured at its start; the new one is
        // used from the next pose copy.
        config->camera = camera;
        return;
    }
    engine::Debug::LogWarning("CameraManager: no camera placement \"" + id + "\" to update");
}

void CameraManager::OnPhysicsStep() {
    // Copying during a blend would snap the view to its end pose.
    if (!transitioning) ForceCameraPositionUpdate();
}

void CameraManager::Fields(engine::FieldVisitor& v) {
    v("mainCamera", mainCamera);
    v("cameras", cameras);
    v("activeConfig", activeConfig);
    v("transitioning", transitioning);
}
