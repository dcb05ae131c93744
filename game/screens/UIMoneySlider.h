#pragma once
// UIMoneySlider: the reward dial of the level-complete screen. It swings between x1.5 and x4
// (a full swing 0 -> 1 -> 0 takes 2 s of game time) until the multiplier button stops it.

#include <cstdint>

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

class UIMoneySlider : public engine::Component {
public:
    static constexpr float minBonus = 1.5f;
    static constexpr float maxBonus = 4.0f;

    engine::Ref<engine::Animator> sliderAnim;
    bool isAnimating = true;
    float bonusDt = 0.0f;
    std::int32_t phase = 0;

    float bonusMultiplier() const;
    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};
