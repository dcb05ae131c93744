#pragma once
// ScreenBTCFTUE: the bitcoin feature's intro page, shown on the very first start until the
// player closes it ("Sats.isOnboarded" = 1). Its start button unlocks after a short countdown:
// with a loading period of 5 the player sees 5, 4, 3, 2, 1, each for 0.9 s of game time, then
// ">" and a usable button.

#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/types/Fields.h"
#include "framework/ui/UIBaseScreen.h"

namespace engine {
class CanvasGroup;
class UIButton;
class UIText;
}  // namespace engine

namespace BitCoinSDK {

class ScreenBTCFTUE : public UIBaseScreen {
public:
    static constexpr const char* kOnboardedKey = "Sats.isOnboarded";
    static constexpr float kStepSeconds = 0.9f;

    static inline engine::Ref<ScreenBTCFTUE> Instance;

    float loadingPeriod = 5.0f;
    engine::Ref<engine::UIText> countdownTXT;
    engine::Ref<engine::CanvasGroup> buttonOpacity;
    engine::Ref<engine::UIButton> startBTN;
    float countDown = 0.0f;

    static bool isShown();

    void Show() override;
    void OnClickBeginGame();

    void OnCreate() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    engine::Routine Countdown();
};

}  // namespace BitCoinSDK
