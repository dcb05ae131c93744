/*
 * Runs a first-start page whose button is locked by a countdown. OnCreate shows the page while the
 * stored flag is unset; Show resets countDown, locks the button and starts the routine that later
 * unlocks it. Clicking the button stores the flag and hides the page.
 */
#include "rewards/ui/ScreenBTCFTUE.h"

#include <cmath>
#include <string>

#include "engine/storage/PreferenceStore.h"
#include "engine/types/Types.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"

ENGINE_REGISTER(BitCoinSDK::ScreenBTCFTUE, UIBaseScreen);

namespace BitCoinSDK {

namespace {

// Values within 0.0001 of a whole number print without decimals, so 5.0 gives "5" while 2.5 gives
// "2.500000".
std::string PlainNumber(float value) {
    const double rounded = std::round(value);
    if (std::fabs(value - rounded) < 1e-4) return std::to_string(static_cast<long long>(rounded));
    return std::to_string(value);
}

}  // namespace

bool ScreenBTCFTUE::isShown() { return engine::PreferenceStore::Current().GetInt(kOnboardedKey, 0) == 1; }

void ScreenBTCFTUE::OnCreate() {
    UIBaseScreen::OnCreate();
    Instance = this;
    if (startBTN) startBTN->onClick.Add(this, [this] { OnClickBeginGame(); });
    if (!isShown()) Show();
}

void ScreenBTCFTUE::Show() {
    UIBaseScreen::Show();
    countDown = loadingPeriod;
    if (buttonOpacity) buttonOpacity->alpha = 0.5f;
    if (startBTN) startBTN->interactable = false;
    StartRoutine(Countdown());
}

engine::Routine ScreenBTCFTUE::Countdown() {
    if (countdownTXT) countdownTXT->text = PlainNumber(countDown);
    while (true) {
        // A period that is not a whole number of steps still ends at its last step.
        if (countDown <= 0.0f) {
            if (buttonOpacity) buttonOpacity->alpha = 1.0f;
            if (countdownTXT) countdownTXT->text = ">";
            if (startBTN) startBTN->interactable = true;
            co_return;
        }
        if (countdownTXT) countdownTXT->text = PlainNumber(countDown);
        co_await engine::Seconds{kStepSeconds};
        countDown -= 1.0f;
    }
}

// The flag is written only on this click, so quitting during the countdown brings the page back
// next start.
void ScreenBTCFTUE::OnClickBeginGame() {
    engine::PreferenceStore::Current().SetInt(kOnboardedKey, 1);
    HideInstant();
}

void ScreenBTCFTUE::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("loadingPeriod", loadingPeriod);
    v("countdownTXT", countdownTXT);
    v("buttonOpacity", buttonOpacity);
    v("startBTN", startBTN);
    v("countDown", countDown);
}

}  // namespace BitCoinSDK
