#include "framework/ui/UIBaseScreen.h"

#include <algorithm>
#include <utility>

#include "engine/animation/Animator.h"
#include "engine/animation/Methods.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/UISelectable.h"

ENGINE_REGISTER(UIBaseScreen, engine::Component);

// The clips call these by name; the virtual operations reach the overrides of every screen.
ENGINE_METHOD(UIBaseScreen, OnShowAnimationFinished);
ENGINE_METHOD(UIBaseScreen, OnHideAnimationFinished);
// Buttons bound in scene data show and hide screens through the argument-less forms.
ENGINE_METHOD_NAMED(UIBaseScreen, "Show", static_cast<void (UIBaseScreen::*)()>(&UIBaseScreen::Show));
ENGINE_METHOD_NAMED(UIBaseScreen, "Hide", static_cast<void (UIBaseScreen::*)()>(&UIBaseScreen::Hide));
ENGINE_METHOD(UIBaseScreen, HideInstant);

bool UIBaseScreen::isVisible() const {
    const engine::SceneObject* p = panel.Get();
    return p && p->activeSelf() && !isAnimatingClosed;
}

void UIBaseScreen::PlayState(const char* stateName) {
    if (engine::Animator* a = anim.Get()) a->Play(stateName, -1, 0.0f);
}

// ---- 2. The protocol --------------------------------------------------------------------

void UIBaseScreen::Show() {
    // A show cancels any hide still under way, so that hide's late finished event is stale.
    lastShowStamp_ = ++nextStamp_;
    isAnimatingClosed = false;
    if (engine::SceneObject* p = panel.Get()) p->SetActive(true);
    PlayState("Show");
}

void UIBaseScreen::Show(std::function<void()> callback) {
    showCallback = std::move(callback);
    Show();
}

void UIBaseScreen::Hide() {
    if (!anim) return;
    lastHideStamp_ = ++nextStamp_;
    isAnimatingClosed = true;
    PlayState("Hide");
    if (engine::SceneObject* p = panel.Get()) p->SetActive(false);
}

void UIBaseScreen::Hide(std::function<void()> callback) {
    hideCallback = std::move(callback);
    if (!anim) return;
    lastHideStamp_ = ++nextStamp_;
    isAnimatingClosed = true;
    PlayState("Hide");
}

void UIBaseScreen::HideInstant() {
    PlayState("Idle");
    if (engine::SceneObject* p = panel.Get()) p->SetActive(false);
}

void UIBaseScreen::OnHideAnimationFinished() {
    if (IsHideCancelledByShow()) return;
    isAnimatingClosed = false;
    if (engine::SceneObject* p = panel.Get()) p->SetActive(false);
    if (hideCallback) {
        // Taken out first: the callback may store a new one (it often hides or shows again).
        std::function<void()> callback = std::exchange(hideCallback, nullptr);
        callback();
    }
}

void UIBaseScreen::OnShowAnimationFinished() {
    if (showCallback) {
        std::function<void()> callback = std::exchange(showCallback, nullptr);
        callback();
    }
}

void UIBaseScreen::EnableButtons(bool on) {
    for (const auto& button : _buttons)
        if (engine::UIButton* b = button.Get()) b->interactable = on;
}

// ---- 3. Engine callbacks ----------------------------------------------------------------

void UIBaseScreen::OnCreate() {
    anim = GetComponent<engine::Animator>();
    // Only what is active now is collected; buttons under inactive objects stay outside.
    for (engine::UIButton* b : GetComponentsInChildren<engine::UIButton>(false)) _buttons.emplace_back(b);
    engine::SceneObject* p = panel.Get();
    if (p) p->SetActive(!startHidden);
    if (p && !startHidden) {
        lastShowStamp_ = ++nextStamp_;
        PlayState("Show");
    }
}

void UIBaseScreen::OnEnabled() { objects.emplace_back(this); }

void UIBaseScreen::OnDisabled() {
    auto it = std::find_if(objects.begin(), objects.end(),
                           [this](const engine::Ref<UIBaseScreen>& s) { return s.Get() == this; });
    if (it != objects.end()) objects.erase(it);
}

void UIBaseScreen::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("panel", panel);
    v("startHidden", startHidden);
}
