#pragma once
// UIDailyWheelSpin: the daily prize wheel. One spin is due every 24 hours of wall-clock time;
// while the wheel cools down a rewarded video spins it at once (and starts the 24 hours
// again). The prize is chosen by rarity before the wheel turns; the wheel then turns at least
// two full revolutions and slows down along its deceleration curve onto the chosen sector.
//
// Sections:
//   1. The saved state (times in one invariant text form, and the pending prize)
//   2. The prize choice
//   3. The screen
//
// Saved (plain preferences, each write flushed at once): "LastClickedTime", the local time of
// the last spin as "yyyy-MM-dd HH:mm:ss" in the invariant culture, so that it reads back under
// every culture; "canSpinWheel", 1 until the first spin; "WheelPendingPrize", the index of the
// sector chosen by a spin that has not stopped yet (-1 when none). A run that ends during a
// spin pays that prize at the next start, once, and the spin stays used.
//
// Main thread only: the spin is a per-frame routine of the screen.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/loop/DateTime.h"
#include "engine/render/Sprite.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UIText.h"
#include "framework/data/AdVariant.h"
#include "framework/ui/UIBaseScreen.h"
#include "game/content/Curves.h"
#include "game/meta/WheelUnlockable.h"

// ---- 1. The saved state -------------------------------------------------------------------
namespace WheelClock {
inline constexpr const char* kTimeFormat = "yyyy-MM-dd HH:mm:ss";
std::string FormatTime(engine::DateTime local);
// None when the text is empty or not exactly in the saved form.
std::optional<engine::DateTime> ParseTime(std::string_view text);
// A spin is due when no time is saved, it does not read back, or 24 hours have passed since.
bool SpinDue(std::string_view savedTime, engine::DateTime now);
// "{hours:00}hr:{minutes:00}m:{seconds:00}s" with the total hours, so a wait over a day (a
// saved time ahead of the clock) shows 30hr:..., not 06hr:...
std::string CountdownText(engine::TimeSpan remaining);
}  // namespace WheelClock

class UIDailyWheelSpin : public UIBaseScreen {
public:
    // ---- 2. The prize choice ----------------------------------------------------------------
    struct SpinProbablity {
        std::string SpinProbablityName;
        WheelUnlockable::WheelRarity rarityType = WheelUnlockable::WheelRarity::COMMON;
        float probablity = 0.0f;
        void Fields(engine::FieldVisitor& v);
    };
    // `pick(n)` gives an index in [0, n). Every entry whose weight is at least `r` is a
    // candidate rarity; with none, the rarity of the largest weight. Then a sector of that
    // rarity, else a COMMON sector, else (a content error, logged) any sector; null when
    // there are no sectors.
    static WheelUnlockable* ChoosePrize(std::span<const SpinProbablity> weights,
                                        std::span<const engine::Ref<WheelUnlockable>> sectors, float r,
                                        const std::function<int(int)>& pick);

    // ---- 3. The screen ----------------------------------------------------------------------
    static constexpr float InitialRotationSpeed = 500.0f;
    static constexpr float MinRotationSpeed = 15.0f;
    static constexpr float kSlowingWindow = 30.0f;
    static constexpr float kStopThreshold = 1.0f;

    std::vector<SpinProbablity> probablityWeights;
    std::vector<engine::Ref<WheelUnlockable>> wheelUnlockables;
    Tavik::Ads::AdVariantReference ResetWheelRV;
    engine::Ref<engine::Transform> wheelObjet;
    FloatCurve decelerationCurve;
    engine::Ref<engine::SceneObject> closeButton;
    engine::Ref<engine::SceneObject> ableToSpin;
    engine::Ref<engine::SceneObject> cooldown;
    engine::Ref<engine::SceneObject> spinning;
    engine::Ref<engine::UIText> countdown;
    std::shared_ptr<engine::Sprite> gemSprite;
    std::shared_ptr<engine::Sprite> coinSprite;
    engine::Ref<engine::SceneObject> newNotification;
    bool notificationShown = false;
    // The menu's button that opens the wheel; it is up while the game is in the menu.
    engine::Ref<engine::SceneObject> menuButton;

    static inline engine::Ref<UIDailyWheelSpin> instance;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void Show() override;
    void Fields(engine::FieldVisitor& v) override;

    void StartSpin();
    void RV_ResetWheel();
    void CloseWheel();
    static bool ShowWheelToPlayer();
    static bool canSpinWheel();
    static void SetCanSpinWheel(bool value);
    void EnableStateUI(bool regularStateActive, bool ADStateActive, bool spinningStateActive);
    void UpdateFormattedTime();
    WheelUnlockable* SpinWheel();
    void BeginSpin(WheelUnlockable* unlockable, int minRevolutions);

    bool isSpinning() const { return spin_.active; }
    // The sector the running spin will stop on; null when none is running.
    WheelUnlockable* spinPrize() const { return spin_.active ? spin_.prize.Get() : nullptr; }
    // The prize of the last spin that stopped (or of a pending prize paid at start), for the
    // round report; empty when none.
    const std::string& lastPrize() const { return lastPrize_; }

private:
    struct Spin {
        bool active = false;
        engine::Ref<WheelUnlockable> prize;
        float target = 0.0f;
        float minimumAngle = 0.0f;
        float speed = 0.0f;
        float turned = 0.0f;
    };
    void StepSpin(float deltaTime);
    float WheelAngle() const;
    void Redeem(WheelUnlockable& prize);
    // A prize left pending by a run that ended during its spin: paid once the player exists.
    void PayPendingPrize();

    Spin spin_;
    bool pendingChecked_ = false;
    bool savedLoaded_ = false;
    bool neverSpun_ = true;
    std::optional<engine::DateTime> lastSpin_;
    std::int64_t shownSecond_ = -1;
    std::string lastPrize_;
};
