/*
 * Keeps the counter's text in step with the backend's balance. Each game-data event runs Refresh,
 * which stores the new target and then either launches coins, whose arrivals add 1 each, or counts
 * the text evenly to the balance. Both ways lead to RefreshCashOut, which resizes the panel and
 * sets doneFirstCount; until that has happened, gains are counted instead of flown. The text
 * itself holds the current value: SetShown writes it and ShownAmount parses it back.
 */
#include "rewards/ui/UiSatsBalance.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/types/Types.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/runtime/CInvoker.h"
#include "framework/runtime/SimpleAnimation.h"
#include "framework/input/HapticUtil.h"
#include "rewards/SatsAPI.h"
#include "rewards/ui/UICoinParticles.h"
#include "rewards/ui/UIWalletScreen.h"

ENGINE_REGISTER(UiSatsBalance, engine::Component);

namespace {

engine::PreferenceStore& Prefs() { return engine::PreferenceStore::Current(); }

// Must stay free of separators, since ShownAmount reads the text back with strtod, which would
// stop at a comma.
std::string PlainNumber(std::int64_t value) { return std::to_string(value); }

}  // namespace

// Not-a-number and infinity give 0. The clamp keeps the cast in range, within the span where a
// double holds every integer exactly. 2.5 gives 2 and 3.5 gives 4.
std::int64_t RoundSats(double value) {
    if (!std::isfinite(value)) return 0;
    // The default rounding mode rounds halves to the even neighbour.
    return static_cast<std::int64_t>(std::nearbyint(std::clamp(value, -9e15, 9e15)));
}

double UiSatsBalance::ShownAmount() const {
    if (!text) return 0.0;
    const char* begin = text->text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // strtod leaves end at begin when the text has no leading number; text after a number is
    // ignored.
    return end == begin || !std::isfinite(value) ? 0.0 : value;
}

void UiSatsBalance::SetShown(double value) {
    if (text) text->text = PlainNumber(RoundSats(value));
}

void UiSatsBalance::OnStart() {
    if (cashOutPrompt) cashOutPrompt->SetActive(false);
    // Read before the first RefreshCashOut can shrink the panel; this height is what it later
    // grows back to.
    if (cashOutDisplay) expandedValue = cashOutDisplay->sizeDelta().y;
    gameDataSubscription_ = SatsAPI::onGotGameData.Add(this, [this] { Refresh(); });
    // Puts the stored amount on screen first, so that the Refresh below counts from it. That call
    // also picks up game data that came before the subscription.
    SetShown(Prefs().GetFloat(kLastAmountKey, 0.0f));
    Refresh();
    if (particles) particleSubscription_ = particles->onParticleFinished.Add(this, [this] { OnParticleFinished(); });
    if (particlesFromCard) {
        cardParticleSubscription_ = particlesFromCard->onParticleFinished.Add(this, [this] { OnParticleFinished(); });
    }
    if (bigButton) cashOutClick_ = bigButton->onClick.Add(this, [this] { OnClickCashOut(); });
}

void UiSatsBalance::OnDestroyed() { SatsAPI::onGotGameData.Remove(gameDataSubscription_); }

void UiSatsBalance::Refresh() {
    if (!SatsAPI::localGameData) return;
    const double current = ShownAmount();
    const double balance = SatsAPI::localGameData->Satoshi;
    const float lastAmount = Prefs().GetFloat(kLastAmountKey, 0.0f);
    // Stored before any coin is launched, because OnParticleFinished stops adding at this value.
    Prefs().SetFloat(kTargetAmountKey, static_cast<float>(RoundSats(balance)));
    // Measured from the stored amount, not the text, which lags while coins are still in flight.
    const double gain = balance - lastAmount;

    if (doneFirstCount && gain > 0 && particles) {
        // The cap keeps the cast to int in range, and the fraction is cut off. From 10 to 13.7, n
        // is 3 and 13 is stored, so the 0.7 counts towards the next gain.
        const auto n = static_cast<int>(std::min(gain, 1e9));
        AddCoinsFX(n);
        Prefs().SetFloat(kLastAmountKey, lastAmount + static_cast<float>(n));
        return;
    }
    Prefs().SetFloat(kLastAmountKey, static_cast<float>(RoundSats(balance)));
    engine::Ref<UiSatsBalance> self(this);
    Tavik::Core::SimpleAnimation::AnimateLinear(
        kCountSeconds,
        [self, current, balance](float t) {
            // From 10 to 40, half the time shows 25.
            if (self) self->SetShown(current + (balance - current) * std::clamp(t, 0.0f, 1.0f));
        },
        [self] {
            if (self) self->RefreshCashOut();
        });
}

void UiSatsBalance::AddCoinsFX(int amountDisplayed) {
    const int burst = std::min(amountDisplayed, kMaxBurst);
    if (fromCard && particlesFromCard) {
        particlesFromCard->Emit(burst);
    } else if (particles) {
        particles->Emit(burst);
    }
    // The flag serves one burst only; it is cleared even when the card's particles are missing.
    fromCard = false;
    engine::Ref<UiSatsBalance> self(this);
    Tavik::Core::CInvoker::InvokeDelayed(
        [self] {
            // The animation has no step and serves as a timer: the panel is refreshed 2 s after
            // the burst, 1.5 s of delay plus 0.5 s here.
            Tavik::Core::SimpleAnimation::AnimateLinear(kPanelSeconds, nullptr, [self] {
                if (self) self->RefreshCashOut();
            });
        },
        1.5f);
}

// Called for coins of both emitters. With 12 shown and a target of 14, two arrivals give 13 and
// 14, and later ones leave 14.
void UiSatsBalance::OnParticleFinished() {
    HapticUtil::Haptic(engine::HapticKind::LightImpact);
    double shown = ShownAmount();
    if (shown < Prefs().GetFloat(kTargetAmountKey, 0.0f)) shown += 1;
    SetShown(shown);
}

void UiSatsBalance::RefreshCashOut() {
    doneFirstCount = true;
    if (!cashOutDisplay) return;
    // Compares the rounded balance: with a minimum of 5, 4.6 is enough and 4.5 is not.
    const bool canCashOut = RoundSats(SatsAPI::SatsBalance()) >= minCashOutAmount;
    if (bigButton) bigButton->interactable = canCashOut;
    // Starts from the present height, so a panel caught halfway moves on without a jump.
    const engine::Vector2 from = cashOutDisplay->sizeDelta();
    const float to = canCashOut ? expandedValue : 0.0f;
    engine::Ref<UiSatsBalance> self(this);
    Tavik::Core::SimpleAnimation::AnimateLinear(
        kPanelSeconds,
        [self, from, to](float t) {
            if (!self || !self->cashOutDisplay) return;
            self->cashOutDisplay->SetSizeDelta({from.x, from.y + (to - from.y) * std::clamp(t, 0.0f, 1.0f)});
        },
        [self, canCashOut] {
            if (!self || !canCashOut || Prefs().GetInt(kShownPromptKey, 0) == 1) return;
            if (self->cashOutPrompt) {
                self->cashOutPrompt->SetActive(true);
                // The prompt is held by itself, so it is still hidden on time if the counter is
                // gone by then.
                engine::Ref<engine::SceneObject> prompt = self->cashOutPrompt;
                Tavik::Core::CInvoker::InvokeDelayed(
                    [prompt] {
                        if (prompt) prompt->SetActive(false);
                    },
                    self->cashOutPromptTimer);
            }
            Prefs().SetInt(kShownPromptKey, 1);
        });
}

void UiSatsBalance::OnClickCashOut() {
    if (cashOutPrompt) cashOutPrompt->SetActive(false);
    if (BitCoinSDK::UIWalletScreen* wallet = BitCoinSDK::UIWalletScreen::instance.Get()) wallet->Show();
}

void UiSatsBalance::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("text", text);
    v("cashOutDisplay", cashOutDisplay);
    v("cashOutPrompt", cashOutPrompt);
    v("cashOutPromptTimer", cashOutPromptTimer);
    v("particles", particles);
    v("particlesFromCard", particlesFromCard);
    v("bigButton", bigButton);
    v("minCashOutAmount", minCashOutAmount);
    v("expandedValue", expandedValue);
}
