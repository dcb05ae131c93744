/*
 * Shows an overlay object, writes the remaining seconds from a linear tween, and at the end runs
 * the callback while the overlay is still active, then deactivates it. The tween's two lambdas
 * share a weak reference to the countdown, and each checks it before use.
 */
#include "framework/ui/UICountdown.h"

#include <string>
#include <utility>

#include "engine/scene/SceneObject.h"
#include "engine/text/NumberText.h"
#include "engine/types/Types.h"
#include "framework/runtime/SimpleAnimation.h"

ENGINE_REGISTER(UICountdown, engine::Component);

void UICountdown::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("timer", timer);
}

void UICountdown::OnCreate() { sceneObject()->SetActive(false); }

void UICountdown::ShowCountdown(float time, std::function<void()> callback) {
    sceneObject()->SetActive(true);
    // The tween outlives nothing it does not check: it holds the countdown weakly.
    engine::Ref<UICountdown> self(this);
    const std::string prefix = time < 10 ? ":0" : ":";
    Tavik::Core::SimpleAnimation::AnimateLinear(
        time,
        [self, prefix, time](float t) {
            UICountdown* countdown = self.Get();
            if (!countdown) return;
            countdown->isShowing_ = true;
            if (engine::UIText* text = countdown->timer.Get()) {
                // t is the elapsed fraction: for a time of 5, t = 0.4 leaves 3 seconds and writes
                // ":03".
                text->text = prefix + engine::ToString((1.0 - static_cast<double>(t)) * time, "F0");
            }
        },
        [self, callback = std::move(callback)] {
            // Cleared before the callback, so code run from there reads isShowing() as false.
            if (UICountdown* countdown = self.Get()) countdown->isShowing_ = false;
            if (callback) callback();
            // Looked up again: the callback may have destroyed the overlay.
            if (UICountdown* countdown = self.Get()) countdown->sceneObject()->SetActive(false);
        });
}
