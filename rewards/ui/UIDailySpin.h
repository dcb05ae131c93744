#pragma once
// UIDailySpin: the daily spin screen. Twice per UTC day the player may spin the wheel of sats
// prizes: the first spin is free, the second costs a rewarded video. The backend owns the
// values, the count and the prize; the screen asks, turns the wheel while waiting, lands it on
// the prize and counts down to the next UTC midnight once the day's spins are used.
//
// A spin the backend refuses stops the wheel and gives the button back with a message, and a
// video that was not watched ends the spin attempt: the screen never stays stuck "spinning".

#include <cstdint>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/types/Fields.h"
#include "framework/ui/UIBaseScreen.h"
#include "rewards/SatsRecords.h"

namespace engine {
class SceneObject;
class UIButton;
class UIText;
}  // namespace engine

namespace BitCoinSDK {

class UISpinner;

class UIDailySpin : public UIBaseScreen {
public:
    static constexpr const char* kPlacement = "BTC_RV_Spinner";
    static constexpr double kUnknownPrize = -1000;

    engine::Ref<UISpinner> spinner;
    engine::Ref<engine::SceneObject> hudButton;
    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::UIText> btnText;
    engine::Ref<engine::UIText> closeBTN;
    engine::Ref<engine::SceneObject> RVSymbol;
    engine::Ref<engine::SceneObject> spinArrow;
    engine::Ref<engine::SceneObject> spinParent;
    std::int32_t prizeTileIndex = 4;

    double spinData = kUnknownPrize;
    bool response = false;
    bool useRV = false;
    bool wheelIsSpinning = false;

    void Show() override;
    void Hide() override;
    void HideInstant() override;
    void Spin();
    void SetSpinBTNUnavailble();
    void OnGotSpinData(const SpinData& data);
    void OnGotSpinRewardData(const SpinRewardData& r);
    void ToggleScreens(bool spinParentEnabled, bool prizeParentEnabled);
    std::vector<float> SetMaxPrizeToOrangeSector(std::vector<float> values) const;
    void SetupSpinner();

    engine::Routine WheelSpin();
    engine::Routine WaitForSpinValue();
    engine::Routine GetSpinData();
    engine::Routine DoCountdown();

    void OnCreate() override;
    void OnDestroyed() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    void EnableSpinButton();
    double waitResult_ = -1;
    engine::Subscription spinData_, spinReward_;
    engine::RoutineHandle countdown_;
};

}  // namespace BitCoinSDK
