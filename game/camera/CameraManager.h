#pragma once
// CameraManager: switches a main camera between named placements, at once or with a timed
// smooth blend. The placements are cameras of their own whose components stay disabled: they
// only lend their poses. Between blends the main camera copies the active placement's pose
// every physics step, so a placement that moves carries the view with it.
//
// A blend started while another runs takes over: the running one ends there (its callback is
// called once) and the new one starts from the pose the main camera has at that moment, so only
// one tween ever writes the pose. An id that no placement has keeps the current placement.
//
// Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "framework/runtime/SimpleAnimation.h"

class CameraManager : public engine::Component {
public:
    struct Config {
        std::string id;
        engine::Ref<engine::Camera> camera;
        void Fields(engine::FieldVisitor& v) {
            v("id", id);
            v("camera", camera);
        }
    };

    static inline engine::Ref<CameraManager> instance;

    engine::Ref<engine::Camera> mainCamera;
    std::vector<Config> cameras;
    // The index of the active placement in `cameras`; -1 while there is none.
    int activeConfig = -1;
    bool transitioning = false;

    void OnCreate() override;
    void OnPhysicsStep() override;

    void SetActiveCamera(const std::string& id, float transitionTime, std::function<void()> callback);
    void ForceCameraPositionUpdate();
    void UpdateCamera(const std::string& id, engine::Camera* camera);

    void Fields(engine::FieldVisitor& v) override;

private:
    Config* FindConfig(const std::string& id);
    engine::Camera* ActiveCamera();
    // Ends the running blend where it stands and calls its callback.
    void StopBlend();

    Tavik::Core::SimpleAnimation::AnimationHandle blend;
    std::function<void()> blendCallback;
    // Tells a blend's end from that of one it replaced.
    int blendSerial = 0;
};
