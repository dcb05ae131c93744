/*
 * Turns the backend's streak table and the player's streak state into day columns, and pays out
 * claimed rewards. UIDailyStreakScreen builds a reward list per day and passes it down through
 * UIDailyStreak and UiDailyStreakReward to one UIStreakReward per item. A claim travels the other
 * way: the button asks the backend, and on success the first row raises the static OnRewardClaimed
 * event for its items. SATsDailyRewardManager listens to that event and credits coins and gems, so
 * it must exist when the items pay.
 */
#include "rewards/ui/UIDailyStreak.h"

#include <cmath>
#include <string>

#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/Currency.h"
#include "framework/data/EntityCurrencyInventory.h"
#include "framework/data/LocalPlayer.h"
#include "framework/runtime/CInvoker.h"
#include "rewards/SatsAPI.h"

ENGINE_REGISTER(BitCoinSDK::UIStreakReward, engine::Component);
ENGINE_REGISTER(BitCoinSDK::UiDailyStreakReward, engine::Component);
ENGINE_REGISTER(BitCoinSDK::UIDailyStreak, engine::Component);
ENGINE_REGISTER(BitCoinSDK::UIDailyStreakScreen, UIBaseScreen);
ENGINE_REGISTER(SATsDailyRewardManager, engine::Component);

namespace BitCoinSDK {

namespace {

// Prints whole numbers without decimals and trims trailing zeros from the rest: 250.0 gives "250"
// and 0.5 goes from "0.500000" to "0.5". The 9e15 limit keeps the cast well inside the range of
// long long; larger values take the text path, where the bare point is removed last.
std::string PlainNumber(double value) {
    if (std::fabs(value - std::round(value)) < 1e-9 && std::fabs(value) < 9e15) {
        return std::to_string(static_cast<long long>(std::round(value)));
    }
    std::string text = std::to_string(value);
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

// ---- 1. UIStreakReward -------------------------------------------------------------------------

void UIStreakReward::Refresh(const DailyReward& reward) {
    if (icon) icon->sprite = reward.Icon;
    if (amount) amount->text = PlainNumber(reward.amount);
    // The copy is what gets paid later, so the payout matches what the item showed.
    localReward = reward;
}

void UIStreakReward::GiveReward() { OnRewardClaimed.Invoke(localReward); }

void UIStreakReward::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("icon", icon);
    v("amount", amount);
    v("localReward", localReward);
}

// ---- 2. UiDailyStreakReward --------------------------------------------------------------------

void UiDailyStreakReward::OnCreate() {
    // The template serves only as a source for copies; Refresh activates each copy itself.
    if (itemTemplate) itemTemplate->sceneObject()->SetActive(false);
}

// Rebuilds the row from nothing, so references to earlier items go empty after a redraw. Without a
// template the row stays empty.
void UiDailyStreakReward::Refresh(const std::vector<DailyReward>& rewards) {
    for (const auto& item : rewardsItems) {
        if (item) engine::Destroy(item->sceneObject());
    }
    rewardsItems.clear();
    if (!itemTemplate) return;
    engine::Transform* parent = itemTemplate->sceneObject()->transform()->parent();
    for (const DailyReward& reward : rewards) {
        UIStreakReward* item = engine::Instantiate(itemTemplate.Get(), parent);
        if (!item) continue;
        item->sceneObject()->SetActive(true);
        item->Refresh(reward);
        item->transform()->SetLocalScale(engine::Vector3::one());
        rewardsItems.emplace_back(item);
    }
}

void UiDailyStreakReward::GiveRewards() {
    for (std::size_t k = 0; k < rewardsItems.size(); ++k) {
        engine::Ref<UIStreakReward> item = rewardsItems[k];
        if (!item) continue;
        // The streak reply that follows a claim redraws the columns, often before the last
        // item's turn: an item redrawn away still pays what it showed.
        DailyReward reward = item->localReward;
        // Three items pay after 0.1, 0.2 and 0.3 seconds. The reward is captured by value because
        // the item may be gone by then.
        Tavik::Core::CInvoker::InvokeDelayed(
            [item, reward] {
                if (item) {
                    item->GiveReward();
                } else {
                    UIStreakReward::OnRewardClaimed.Invoke(reward);
                }
            },
            0.1f * static_cast<float>(k + 1));
    }
}

void UiDailyStreakReward::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("itemTemplate", itemTemplate);
}

// ---- 3. UIDailyStreak --------------------------------------------------------------------------

void UIDailyStreak::OnCreate() {
    if (claimButton) {
        claimButton->onClick.Clear();
        claimButton->onClick.Add(this, [this] { OnClickClaim(); });
    }
}

// Days count from zero and are shown plus one. With a streak of 3, the column for day 2 reads
// "CLAIMED", while day 3 is today's and reads "DAY 4". Today's column shows todaySetup while the
// claim is open and claimedSetup once it is used. Missing user data counts as a streak of 0 with
// nothing to claim.
void UIDailyStreak::SetRewards(const std::vector<DailyReward>& dailyRewards, bool isToday, std::int32_t dayIndex) {
    const std::int32_t day = dailyRewards.empty() ? dayIndex : dailyRewards.front().Day;
    const bool canClaim = SatsAPI::userStreakData && SatsAPI::userStreakData->canClaim;
    const double currentStreak = SatsAPI::userStreakData ? SatsAPI::userStreakData->currentStreak : 0.0;
    for (const auto& row : rewardsUI) {
        if (row) row->Refresh(dailyRewards);
    }
    const bool past = currentStreak > day;
    for (const auto& text : dayText) {
        if (text) text->text = past ? "CLAIMED" : "DAY " + std::to_string(day + 1);
    }
    if (outline) outline->color = past ? claimedOutlineColor : regularOutlineColor;
    if (claimButton) claimButton->interactable = isToday;
    // Comes after the past or regular colour so that today's colour wins.
    if (isToday && outline) outline->color = todayOutlineColor;
    if (todaySetup) todaySetup->SetActive(isToday && canClaim);
    if (claimedSetup) claimedSetup->SetActive(past || (isToday && !canClaim));
}

void UIDailyStreak::OnClickClaim() {
    // Switched off before the request so that a second press cannot send another claim while the
    // first is pending; a failed claim switches it on again.
    if (claimButton) claimButton->interactable = false;
    engine::Ref<UIDailyStreak> self(this);
    SatsAPI::ClaimUserDailyReward([self](bool ok) {
        if (!self) return;
        if (!ok) {
            if (self->claimButton) self->claimButton->interactable = true;
            return;
        }
        // SetRewards gave the rows the same list, so only the first one pays. Paying from all of
        // them would credit the rewards once per row.
        if (!self->rewardsUI.empty() && self->rewardsUI.front()) self->rewardsUI.front()->GiveRewards();
        if (UIDailyStreakScreen* screen = UIDailyStreakScreen::instance.Get()) {
            screen->anim ? screen->Hide() : screen->HideInstant();
        }
    });
}

void UIDailyStreak::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("rewardsUI", rewardsUI);
    v("dayText", dayText);
    v("todaySetup", todaySetup);
    v("claimedSetup", claimedSetup);
    v("claimButton", claimButton);
    v("outline", outline);
    v("regularOutlineColor", regularOutlineColor);
    v("claimedOutlineColor", claimedOutlineColor);
    v("todayOutlineColor", todayOutlineColor);
}

// ---- 4. UIDailyStreakScreen --------------------------------------------------------------------

void UIDailyStreakScreen::OnCreate() {
    instance = this;
    // The two replies can come in either order, so both lead to Refresh, which does nothing until
    // both sets of data are present.
    allStreak_ = SatsAPI::onGotAllStreakData.Add(this, [this] { Refresh(); });
    userStreak_ = SatsAPI::onGotUserStreakData.Add(this, [this] { Refresh(); });
    UIBaseScreen::OnCreate();
}

void UIDailyStreakScreen::OnDestroyed() {
    SatsAPI::onGotAllStreakData.Remove(allStreak_);
    SatsAPI::onGotUserStreakData.Remove(userStreak_);
    // Another screen may have taken over the static reference since; only its current holder
    // clears it.
    if (instance.Get() == this) instance = nullptr;
}

void UIDailyStreakScreen::Refresh() {
    if (!SatsAPI::streakData || !SatsAPI::userStreakData) return;
    if (SatsAPI::userStreakData->canClaim) Show();
    const auto& table = SatsAPI::streakData->data;
    const double currentStreak = SatsAPI::userStreakData->currentStreak;
    // Rows beyond the scene's columns have nowhere to be drawn.
    for (std::size_t i = 0; i < table.size() && i < streaks.size(); ++i) {
        std::vector<DailyReward> rewards;
        // A table row of another type adds no item here, but its column is still drawn with any
        // custom rewards for that day.
        if (table[i].rewardType == "satoshi") {
            rewards.push_back({static_cast<std::int32_t>(table[i].day), "satoshi", bitcoinSprite, table[i].rewardAmount});
        }
        for (const DailyReward& custom : customRewards) {
            // Custom rewards match on the row index, so Day 0 belongs to the first column. They
            // follow the sats item, which leaves the table's own day at the front of the list,
            // where SetRewards reads it.
            if (custom.Day == static_cast<std::int32_t>(i)) rewards.push_back(custom);
        }
        // The streak equals the index of today's column: a streak of 0 makes the first column
        // today's.
        if (streaks[i]) streaks[i]->SetRewards(rewards, currentStreak == static_cast<double>(i), static_cast<std::int32_t>(i));
    }
}

void UIDailyStreakScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("streaks", streaks);
    v("customRewards", customRewards);
}

}  // namespace BitCoinSDK

// ---- 5. SATsDailyRewardManager -----------------------------------------------------------------

void SATsDailyRewardManager::OnCreate() {
    claimed_ = BitCoinSDK::UIStreakReward::OnRewardClaimed.Add(
        this, [this](const BitCoinSDK::DailyReward& reward) { OnClaimDailyReward(reward); });
}

// The event is static and outlives this component, and the handler captures this, so it has to be
// removed here.
void SATsDailyRewardManager::OnDestroyed() { BitCoinSDK::UIStreakReward::OnRewardClaimed.Remove(claimed_); }

void SATsDailyRewardManager::OnClaimDailyReward(const BitCoinSDK::DailyReward& reward) {
    // A targetInventory that is set but returns null means no payout; the local player is not used
    // as a fallback.
    EntityCurrencyInventory* inventory = targetInventory ? targetInventory() : Tavik::Core::LocalPlayer::currencies();
    if (!inventory) return;
    // Sats are credited by the backend: the game-data fetch after the claim brings them.
    const char* currency = reward.type == "coin" ? "money" : reward.type == "gem" ? "gems" : nullptr;
    // Type "coin" adds to "money" and "gem" to "gems"; "satoshi" and any other type leave the name
    // null and add nothing.
    if (currency) inventory->AddAmount(CurrencyReference(currency), reward.amount, /*allowOverflow=*/false);
}
