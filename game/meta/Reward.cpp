/*
 * This file supplies the amounts behind money, gem and resource rewards and makes quest rewards
 * use the same table. A static initializer points the quest code's factory at this class, and the
 * two lookups then map a size to a fixed amount without keeping state.
 */
#include "game/meta/Reward.h"

#include <memory>

#include "world/quests/QuestReward.h"

namespace {
// Quest and mission rewards are the game's rewards, with its table.
[[maybe_unused]] const bool questRewardsUseTheGameTable = [] {
    // The constant exists only so that this assignment runs during static initialization, with no
    // call from elsewhere.
    Tavik::Components::QuestReward::makeReward = [] { return std::make_shared<Reward>(); };
    return true;
}();
}  // namespace

double Reward::GetCurrencyRewardAmount(const CurrencyReference& kind, Size size) {
    // "money" is tested first, then "gems".
    if (kind.type == "money") {
        switch (size) {
            case Size::SMALL: return 1;
            case Size::NORMAL: return 10;
            case Size::LARGE: return 100;
        }
        // Reached only by a size value outside the three cases.
        return -1;
    }
    if (kind.type == "gems") {
        switch (size) {
            case Size::SMALL: return 1;
            case Size::NORMAL: return 5;
            case Size::LARGE: return 10;
        }
        return -1;
    }
    return 0;
}

double Reward::GetResourceRewardAmount(const ResourceReference&, Size size) {
    switch (size) {
        case Size::SMALL: return 1;
        case Size::NORMAL: return 10;
        case Size::LARGE: return 100;
    }
    return -1;
}
