/*
 * Moves a dial position back and forth between 0 and 1 and maps it to a reward multiplier.
 * Clearing isAnimating freezes the position, and the multiplier with it.
 */
#include "game/screens/UIMoneySlider.h"

#include <algorithm>

#include "engine/loop/Time.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(UIMoneySlider, engine::Component);

// Linear between the two bounds: a position of 0.5 gives 1.5 + 2.5 * 0.5 = 2.75.
float UIMoneySlider::bonusMultiplier() const { return minBonus + (maxBonus - minBonus) * std::clamp(bonusDt, 0.0f, 1.0f); }

void UIMoneySlider::OnFrame() {
    if (isAnimating) {
        const float dt = engine::Time::deltaTime();
        if (phase == 0) {
            bonusDt += dt;
            // Overshoot is dropped, not reflected: 0.99 plus a 0.03 step becomes 1.0, and the next
            // frame moves down.
            if (bonusDt >= 1.0f) {
                bonusDt = 1.0f;
                phase = 1;
            }
        } else {
            bonusDt -= dt;
            if (bonusDt <= 0.0f) {
                bonusDt = 0.0f;
                phase = 0;
            }
        }
    }
    // Runs while stopped too, which holds the dial at the frozen position.
    if (sliderAnim) sliderAnim->Play("Dial", 0, bonusDt);
}

void UIMoneySlider::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("sliderAnim", sliderAnim);
    v("isAnimating", isAnimating);
    v("bonusDt", bonusDt);
    v("phase", phase);
}
