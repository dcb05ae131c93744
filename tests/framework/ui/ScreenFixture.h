#pragma once
// A screen built as scenes build them: an object with an animation state machine whose "Show"
// and "Hide" clips end with their finished events at 0.5 s, a resting "Idle" state, and a
// panel child. Fields are set while the object is inactive, so OnCreate sees them.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/loop/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "tests/support/EngineFixture.h"

namespace framework_testing {

// Frames of an eighth of a second keep the clips' event times exact in binary.
constexpr float kFrame = 0.125f;
constexpr float kClipSeconds = 0.5f;

// `hideOnOwnLayer` puts "Hide" on a second layer, so that playing "Show" does not cut a hide
// that is still under way and its finished event really arrives late.
inline std::unique_ptr<engine::AnimatorController> ScreenController(bool hideOnOwnLayer = false) {
    auto c = std::make_unique<engine::AnimatorController>();
    c->name = "ScreenController";
    c->AddClip("ShowClip", kClipSeconds).AddEvent(kClipSeconds, "OnShowAnimationFinished");
    c->AddClip("HideClip", kClipSeconds).AddEvent(kClipSeconds, "OnHideAnimationFinished");
    c->AddClip("IdleClip", 1.0f, true);
    c->AddState("Idle", "IdleClip");
    c->AddState("Show", "ShowClip");
    if (hideOnOwnLayer) {
        c->AddLayer("Closing");
        c->AddState("Rest", "IdleClip", 1);
        c->AddState("Hide", "HideClip", 1);
    } else {
        c->AddState("Hide", "HideClip");
    }
    return c;
}

class ScreenFixture : public engine::testing::EngineFixture {
protected:
    ScreenFixture() { engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory()); }

    // Builds a screen of type T; `configure` runs before its creation callback.
    template <class T>
    T* MakeScreen(bool startHidden, bool withAnimator = true, const std::function<void(T&)>& configure = nullptr) {
        engine::SceneObject* object = engine::SceneObject::Create("Screen");
        object->SetActive(false);
        if (withAnimator) {
            animator = object->AddComponent<engine::Animator>();
            animator->runtimeAnimatorController = controller.get();
        }
        panel = engine::SceneObject::Create("Panel", object->transform());
        T* screen = object->AddComponent<T>();
        screen->panel = panel;
        screen->startHidden = startHidden;
        if (configure) configure(*screen);
        object->SetActive(true);
        return screen;
    }

    std::string StateName(int layer = 0) const { return animator->GetCurrentAnimatorStateInfo(layer).name; }
    void Frames(int n) { engine.RunFrames(n, kFrame); }
    // Frames until just past the end of a clip started now.
    void PastClip() { Frames(5); }

    std::unique_ptr<engine::AnimatorController> controller = ScreenController();
    engine::Animator* animator = nullptr;
    engine::SceneObject* panel = nullptr;
};

}  // namespace framework_testing
