#pragma once
// UiSatsBalance: the sats counter of the game's screens. It counts every change of the balance
// that the backend reports, flies coins into the counter for gains once the first count of the
// run is done, and grows a cash-out panel once the balance reaches the minimum.
//
// Stored: "sats.lastAmount" (the balance the counter was brought to), "sats.targetAmount" (the
// rounded balance, where coin arrivals stop) and "Sats.shownCashOutPrompt" (1 once the one-time
// hint was shown). Rounding is to the nearest integer with halves to the even neighbour.

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/types/Fields.h"

namespace engine {
class RectTransform;
class SceneObject;
class UIButton;
class UIText;
}  // namespace engine

namespace BitCoinSDK {
class UICoinParticles;
}

class UiSatsBalance : public engine::Component {
public:
    static constexpr const char* kLastAmountKey = "sats.lastAmount";
    static constexpr const char* kTargetAmountKey = "sats.targetAmount";
    static constexpr const char* kShownPromptKey = "Sats.shownCashOutPrompt";
    static constexpr int kMaxBurst = 50;
    static constexpr float kCountSeconds = 1.5f;
    static constexpr float kPanelSeconds = 0.5f;

    engine::Ref<engine::UIText> text;
    engine::Ref<engine::RectTransform> cashOutDisplay;
    engine::Ref<engine::SceneObject> cashOutPrompt;
    float cashOutPromptTimer = 4.0f;
    engine::Ref<BitCoinSDK::UICoinParticles> particles;
    engine::Ref<BitCoinSDK::UICoinParticles> particlesFromCard;
    engine::Ref<engine::UIButton> bigButton;
    std::int32_t minCashOutAmount = 5;
    float expandedValue = 0.0f;

    static inline bool doneFirstCount = false;
    static inline bool fromCard = false;

    void Refresh();
    void AddCoinsFX(int amountDisplayed);
    void OnParticleFinished();
    void RefreshCashOut();
    void PlayEffectRefreshCashOut() { RefreshCashOut(); }
    void OnClickCashOut();

    // The number the counter shows (its text read as a number; 0 when it is none).
    double ShownAmount() const;

    void OnStart() override;
    void OnDestroyed() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    void SetShown(double value);

    engine::Subscription gameDataSubscription_;
    engine::Subscription particleSubscription_;
    engine::Subscription cardParticleSubscription_;
    engine::Subscription cashOutClick_;
};

// Rounding of sats amounts on screen: to the nearest integer, halves to the even neighbour.
std::int64_t RoundSats(double value);
