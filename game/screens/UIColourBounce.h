#pragma once
// UIColourBounce: an image whose colour swings between two colours and back. When the image is
// switched on, both colours first fade in to about half their alpha over 1.5 s; then the colour
// runs from one to the other in `lerpDuration` seconds, and the two swap at each end.
//
// Main thread only.

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/UIImage.h"
#include "framework/runtime/SimpleAnimation.h"

class UIColourBounce : public engine::Component {
public:
    engine::Color startColor = engine::Color::white();
    engine::Color endColor = engine::Color::white();
    float lerpDuration = 2.0f;
    engine::Ref<engine::UIImage> image;
    float lerpStartTime = 0.0f;
    bool isLerping = false;

    static constexpr float kFadeInSeconds = 1.5f;
    static constexpr float kFadedAlpha = 0.47f;

    void OnStart() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;

    void Fields(engine::FieldVisitor& v) override;

private:
    Tavik::Core::SimpleAnimation::AnimationHandle fadeIn_;
};
