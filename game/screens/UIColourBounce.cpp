/*
 * Swings an image between two colours, one leg after another. Enabling starts a fade that raises
 * the alpha of both colours, and only its completion lets OnFrame begin the swing.
 */
#include "game/screens/UIColourBounce.h"

#include <utility>

#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"

ENGINE_REGISTER(UIColourBounce, engine::Component);

void UIColourBounce::OnStart() {
    image = GetComponent<engine::UIImage>();
    lerpStartTime = engine::Time::time();
    isLerping = false;
}

void UIColourBounce::OnEnabled() {
    // A fade still running from an earlier enable is dropped, so two never write the alphas
    // together.
    fadeIn_.Cancel();
    engine::Ref<UIColourBounce> self(this);
    fadeIn_ = Tavik::Core::SimpleAnimation::AnimateLinear(
        kFadeInSeconds,
        [self](float t) {
            if (!self) return;
            // The alpha set on either colour in the scene is overwritten: halfway through the fade
            // both hold 0.235.
            self->startColor.a = kFadedAlpha * t;
            self->endColor.a = kFadedAlpha * t;
        },
        [self] {
            if (self) self->isLerping = true;
        });
}

void UIColourBounce::OnDisabled() {
    fadeIn_.Cancel();
    isLerping = false;
}

void UIColourBounce::OnFrame() {
    if (!isLerping) return;
    const float now = engine::Time::time();
    const float t = engine::Mathf::Clamp01((now - lerpStartTime) / lerpDuration);
    if (image) image->color = engine::Color::Lerp(startColor, endColor, t);
    if (t >= 1.0f) {
        // The image already shows endColor here, so after the swap the next leg starts from that
        // same colour without a jump.
        std::swap(startColor, endColor);
        lerpStartTime = now;
    }
}

void UIColourBounce::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("startColor", startColor);
    v("endColor", endColor);
    v("lerpDuration", lerpDuration);
    v("image", image);
}
