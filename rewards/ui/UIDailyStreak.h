#pragma once
// The daily streak: one claimable reward per day along a streak of days that the backend owns.
//
// Sections:
//   1. DailyReward and UIStreakReward (one item)
//   2. UiDailyStreakReward (a row of items)
//   3. UIDailyStreak (one day column)
//   4. UIDailyStreakScreen
//   5. SATsDailyRewardManager (credits the game's own coin and gem rewards)
//
// The screen shows itself whenever the backend reports a claimable day and draws one column
// per day of the backend's table; the sats rows come from the table, the game's own "coin"
// and "gem" rewards from the scene. Claimed items are handed out 0.1 s apart. A table longer
// than the scene's columns draws the columns there are, and a day without any reward still
// gets its day text and state.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/types/Fields.h"
#include "framework/ui/UIBaseScreen.h"

class EntityCurrencyInventory;

namespace engine {
class Graphic;
class SceneObject;
class Sprite;
class UIButton;
class UIImage;
class UIText;
}  // namespace engine

namespace BitCoinSDK {

// ---- 1. DailyReward and UIStreakReward ----------------------------------------------------

struct DailyReward {
    std::int32_t Day = 0;
    std::string type;  // "satoshi", "coin" or "gem"
    std::shared_ptr<engine::Sprite> Icon;
    double amount = 0;

    void Fields(engine::FieldVisitor& v) {
        v("Day", Day);
        v("type", type);
        v("amount", amount);
    }
};

class UIStreakReward : public engine::Component {
public:
    static inline engine::Event<const DailyReward&> OnRewardClaimed;

    engine::Ref<engine::UIImage> icon;
    engine::Ref<engine::UIText> amount;
    DailyReward localReward;

    void Refresh(const DailyReward& reward);
    void GiveReward();
    void Fields(engine::FieldVisitor& v) override;
};

// ---- 2. UiDailyStreakReward ----------------------------------------------------------------

class UiDailyStreakReward : public engine::Component {
public:
    engine::Ref<UIStreakReward> itemTemplate;
    std::vector<engine::Ref<UIStreakReward>> rewardsItems;

    void Refresh(const std::vector<DailyReward>& rewards);
    void GiveRewards();

    void OnCreate() override;
    void Fields(engine::FieldVisitor& v) override;
};

// ---- 3. UIDailyStreak ----------------------------------------------------------------------

class UIDailyStreak : public engine::Component {
public:
    std::vector<engine::Ref<UiDailyStreakReward>> rewardsUI;
    std::vector<engine::Ref<engine::UIText>> dayText;
    engine::Ref<engine::SceneObject> todaySetup;
    engine::Ref<engine::SceneObject> claimedSetup;
    engine::Ref<engine::UIButton> claimButton;
    engine::Ref<engine::Graphic> outline;
    engine::Color regularOutlineColor = engine::Color::white();
    engine::Color claimedOutlineColor = engine::Color::gray();
    engine::Color todayOutlineColor = engine::Color::yellow();

    // `dayIndex` names the column's day when the list is empty (else the first reward's day).
    void SetRewards(const std::vector<DailyReward>& dailyRewards, bool isToday, std::int32_t dayIndex = 0);
    void OnClickClaim();

    void OnCreate() override;
    void Fields(engine::FieldVisitor& v) override;
};

// ---- 4. UIDailyStreakScreen ----------------------------------------------------------------

class UIDailyStreakScreen : public UIBaseScreen {
public:
    static inline engine::Ref<UIDailyStreakScreen> instance;

    std::vector<engine::Ref<UIDailyStreak>> streaks;
    std::vector<DailyReward> customRewards;
    std::shared_ptr<engine::Sprite> bitcoinSprite;

    void Refresh();

    void OnCreate() override;
    void OnDestroyed() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    engine::Subscription allStreak_, userStreak_;
};

}  // namespace BitCoinSDK

// ---- 5. SATsDailyRewardManager -------------------------------------------------------------

class SATsDailyRewardManager : public engine::Component {
public:
    // Whose currencies the game's own rewards go to: the local player's, unless a tool or a
    // test names another inventory.
    static inline std::function<EntityCurrencyInventory*()> targetInventory;

    void OnClaimDailyReward(const BitCoinSDK::DailyReward& reward);

    void OnCreate() override;
    void OnDestroyed() override;

private:
    engine::Subscription claimed_;
};
