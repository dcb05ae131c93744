/*
 * Runs the daily wheel as a chain of backend replies and routines. A spin-data reply enables the
 * button and starts a routine that fills the wheel. A press enters Spin, which shows a video first
 * when useRV is set; WheelSpin then turns the wheel until the reward reply overwrites spinData.
 * While spinData equals kUnknownPrize no reply has come, so WheelSpin puts that value back after a
 * landing or a refusal. Days without spins left are handled by one countdown routine.
 */
#include "rewards/ui/UIDailySpin.h"

#include <algorithm>

#include "engine/device/Haptics.h"
#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/loop/DateTime.h"
#include "engine/types/Types.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/AdVariant.h"
#include "framework/input/HapticUtil.h"
#include "framework/scene/IListExtensions.h"
#include "rewards/SatsAPI.h"
#include "rewards/ui/UISpinner.h"
#include "rewards/ui/UIWalletScreen.h"
#include "services/AdManager.h"

ENGINE_REGISTER(BitCoinSDK::UIDailySpin, UIBaseScreen);

namespace BitCoinSDK {

namespace {

void SetText(const engine::Ref<engine::UIText>& text, std::string value) {
    if (text) text->text = std::move(value);
}
void SetShown(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

void UIDailySpin::OnCreate() {
    SetSpinBTNUnavailble();
    UIBaseScreen::OnCreate();
    spinReward_ = SatsAPI::onGotSpinRewardData.Add(this, [this](const SpinRewardData& r) { OnGotSpinRewardData(r); });
    spinData_ = SatsAPI::onGotSpinData.Add(this, [this](const SpinData& d) { OnGotSpinData(d); });
    SetText(closeBTN, "No Thanks");
}

void UIDailySpin::OnDestroyed() {
    SatsAPI::onGotSpinRewardData.Remove(spinReward_);
    SatsAPI::onGotSpinData.Remove(spinData_);
}

void UIDailySpin::SetSpinBTNUnavailble() {
    if (button) {
        button->onClick.Clear();
        button->interactable = false;
    }
    SetText(btnText, "Spin unavailable");
    SetShown(spinArrow, false);
    SetShown(RVSymbol, false);
    // The IsRunning test keeps repeated calls from stacking countdowns. Before any spin data has
    // arrived the button is merely off, with no countdown.
    if (SatsAPI::spinData && !SatsAPI::spinData->playerData.canSpin() && !countdown_.IsRunning()) {
        countdown_ = StartRoutine(DoCountdown());
    }
}

void UIDailySpin::Show() {
    UIBaseScreen::Show();
    SetShown(hudButton, false);
    // No fetch during a spin: its reply would enable the button again while the wheel still turns.
    if (!wheelIsSpinning) SatsAPI::GetSpinData();
    ToggleScreens(true, false);
}

void UIDailySpin::Hide() {
    SetShown(hudButton, true);
    if (panel) panel->SetActive(false);
    UIBaseScreen::Hide();
}

void UIDailySpin::HideInstant() {
    SetShown(hudButton, true);
    UIBaseScreen::HideInstant();
}

// The flag counts only while a spin is left or no data is known. With the day's spins used,
// spinParent is shown even for false, so the player can see the countdown on the disabled button.
void UIDailySpin::ToggleScreens(bool spinParentEnabled, bool) {
    if (!SatsAPI::spinData || SatsAPI::spinData->playerData.canSpin()) {
        SetShown(spinParent, spinParentEnabled);
        return;
    }
    SetShown(spinParent, true);
    SetSpinBTNUnavailble();
}

void UIDailySpin::EnableSpinButton() {
    if (!button) return;
    // This runs again for later replies, so old handlers are cleared; otherwise one press would
    // call Spin several times.
    button->onClick.Clear();
    button->onClick.Add(this, [this] { Spin(); });
    button->interactable = true;
}

void UIDailySpin::OnGotSpinData(const SpinData& data) {
    engine::Debug::Log("on got spin data.");
    SetText(closeBTN, "Close");
    useRV = data.playerData.isRVSpin();
    SetShown(RVSymbol, useRV);
    SetShown(spinArrow, true);
    SetText(btnText, "Spin the wheel");
    EnableSpinButton();
    StartRoutine(GetSpinData());
    if (!data.playerData.canSpin()) ToggleScreens(false, false);
}

engine::Routine UIDailySpin::GetSpinData() {
    // The screen can be destroyed during a wait, so the routine holds a Ref and tests it after
    // resuming, before it touches members.
    engine::Ref<UIDailySpin> self(this);
    while (true) {
        co_await engine::Seconds{1.0f};
        if (!self) co_return;
        if (SatsAPI::spinData) break;
    }
    std::vector<float> values;
    for (std::size_t i = 0; i < SatsAPI::spinData->spinData.size() && i < 8; ++i) {
        values.push_back(static_cast<float>(SatsAPI::spinData->spinData[i]));
    }
    if (values.size() < 8) co_return;  // fewer than 8 values: no wheel
    IListExtensions::Shuffle(values);
    // This must follow the shuffle, which could otherwise move the largest prize off its sector.
    values = SetMaxPrizeToOrangeSector(std::move(values));
    if (spinner) spinner->Setup(values);
}

// Swaps the largest value into prizeTileIndex. With index 4, {5, 100, 10, 20, 1, 2, 50, 25}
// becomes {5, 1, 10, 20, 100, 2, 50, 25}. Among equal maxima the first is moved, and an index
// outside the list leaves the order unchanged.
std::vector<float> UIDailySpin::SetMaxPrizeToOrangeSector(std::vector<float> values) const {
    if (values.empty() || prizeTileIndex < 0 || static_cast<std::size_t>(prizeTileIndex) >= values.size()) return values;
    const auto largest = static_cast<std::size_t>(std::max_element(values.begin(), values.end()) - values.begin());
    if (largest != static_cast<std::size_t>(prizeTileIndex)) std::swap(values[largest], values[static_cast<std::size_t>(prizeTileIndex)]);
    return values;
}

void UIDailySpin::SetupSpinner() {
    if (!SatsAPI::spinData || !spinner) return;
    std::vector<float> values;
    for (double v : SatsAPI::spinData->spinData) values.push_back(static_cast<float>(v));
    spinner->Setup(SetMaxPrizeToOrangeSector(std::move(values)));
}

void UIDailySpin::Spin() {
    wheelIsSpinning = true;
    if (useRV) {
        Tavik::Ads::AdVariantReference placement(kPlacement);
        engine::Ref<UIDailySpin> self(this);
        // The spin is requested only after a watched video. The button is switched off in
        // WheelSpin, not here, so an unwatched video leaves it usable.
        Tavik::Ads::AdManager::ShowRewarded(placement, [self](bool watched) {
            if (!self) return;
            if (watched) {
                SatsAPI::DoSpin();
                self->StartRoutine(self->WheelSpin());
            } else {
                self->wheelIsSpinning = false;  // no video, no spin: the screen may fetch again
            }
        });
        return;
    }
    SatsAPI::DoSpin();
    StartRoutine(WheelSpin());
}

void UIDailySpin::OnGotSpinRewardData(const SpinRewardData& r) {
    spinData = r.reward;
    response = r.success;
}

// Polls once per frame for the reward reply. A reply that came before the first check is still
// found, because WheelSpin does not reset spinData when it starts.
engine::Routine UIDailySpin::WaitForSpinValue() {
    engine::Ref<UIDailySpin> self(this);
    while (self && self->spinData == kUnknownPrize) co_await engine::NextFrame{};
    // A granted prize of 50 gives 50; a refusal gives -1, whatever reward value came with it.
    if (self) self->waitResult_ = self->response ? self->spinData : -1;
}

engine::Routine UIDailySpin::WheelSpin() {
    engine::Ref<UIDailySpin> self(this);
    if (spinner) spinner->StartSpinning();
    if (button) {
        button->onClick.Clear();
        button->interactable = false;
    }
    engine::Debug::Log("will now spin");
    SetText(btnText, "Spinning...");
    co_await WaitForSpinValue();
    if (!self) co_return;
    if (waitResult_ == -1) {
        engine::Debug::LogError("No Spins Allowed");
        // The wheel stops where it is and the button comes back; the next spin-data reply
        // says whether a spin is left.
        if (spinner) spinner->StopSpinning();
        wheelIsSpinning = false;
        spinData = kUnknownPrize;
        EnableSpinButton();
        SetText(btnText, "No Spins Allowed");
        SatsAPI::GetSpinData();
        co_return;
    }
    // Resumes once the wheel has landed, so the texts and the haptic below do not give the result
    // away early.
    if (spinner) co_await spinner->SetTargetValue(static_cast<float>(waitResult_));
    if (!self) co_return;
    SetText(closeBTN, "Close");
    SetSpinBTNUnavailble();
    SatsAPI::GetSpinData();
    SetShown(RVSymbol, false);
    wheelIsSpinning = false;
    HapticUtil::SuccessHaptic(engine::HapticKind::Success);
    spinData = kUnknownPrize;
}

engine::Routine UIDailySpin::DoCountdown() {
    engine::Ref<UIDailySpin> self(this);
    // Fixed once at the start: a countdown begun at 22:30 UTC aims at the midnight 90 minutes
    // later, and the date test below fires when that day begins.
    const engine::DateTime tomorrow = engine::DateTime::UtcNow().Date().Add(engine::TimeSpan::FromHours(24));
    while (self) {
        const engine::DateTime now = engine::DateTime::UtcNow();
        if (now.Date().Ticks() >= tomorrow.Ticks()) {
            SatsAPI::GetSpinData();
            // During this second the routine still counts as running, so SetSpinBTNUnavailble
            // starts no second countdown.
            co_await engine::Seconds{1.0f};
            co_return;
        }
        SetText(btnText, "Spin again in: " + UIWalletScreen::CountdownText(tomorrow.Ticks() - now.Ticks()));
        co_await engine::Seconds{1.0f};
    }
}

void UIDailySpin::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("spinner", spinner);
    v("hudButton", hudButton);
    v("button", button);
    v("btnText", btnText);
    v("closeBTN", closeBTN);
    v("RVSymbol", RVSymbol);
    v("spinArrow", spinArrow);
    v("spinParent", spinParent);
    v("prizeTileIndex", prizeTileIndex);
}

}  // namespace BitCoinSDK
