#pragma once
// QuestReward: hands out a quest's reward when the quest on the same object completes: as a
// pickup flying to the local player (from this object or from a character), through the
// quest-reward screen, at once, or not at all. onCollectedReward is raised once the reward has
// been handed over; a NONE reward given as a pickup never flies, so it is never raised then.
//
// The reward is the game's reward type, made through `makeReward`, which the game sets; until
// then rewards have no size table (a size gives no amount).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/types/Fields.h"
#include "world/progression/BaseReward.h"

#include "world/characters/GameCharacter.h"

namespace Tavik::Components {

class Quest;

class QuestReward : public engine::Component {
public:
    enum class RewardType : std::int32_t { NO_REWARD = 0, PICKUP = 1, UI_QUEST_REWARD_SCREEN = 2, INSTANT = 3 };

    // Makes the rewards of new reward components (the game's reward type).
    static inline std::function<std::shared_ptr<BaseReward>()> makeReward;
    static std::shared_ptr<BaseReward> NewReward();

    RewardType rewardMode = RewardType::PICKUP;
    engine::Ref<GameCharacter> optionalPickupSourceCharacter;
    std::shared_ptr<BaseReward> reward = NewReward();
    engine::Event<> onCollectedReward;

    void Fields(engine::FieldVisitor& v) override;

    // Finds the quest on this object and gives the reward at its completion.
    void OnCreate() override;
    virtual void GiveReward();

protected:
    engine::Ref<Quest> quest;
};

std::span<const engine::EnumEntry> EnumNamesOf(QuestReward::RewardType);

}  // namespace Tavik::Components
