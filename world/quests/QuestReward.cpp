#include "world/quests/QuestReward.h"

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/progression/UIQuestRewardScreen.h"
#include "world/quests/Quest.h"

ENGINE_REGISTER(Tavik::Components::QuestReward, engine::Component);

namespace Tavik::Components {

namespace {

// The reward of a process that has not set the game's reward type: no size has an amount, so
// a size-made reward gives nothing (with the base's warning) rather than an invented amount.
struct UntabledReward final : BaseReward {
    double GetCurrencyRewardAmount(const CurrencyReference&, Size) override { return -1; }
    double GetResourceRewardAmount(const ResourceReference&, Size) override { return -1; }
};

}  // namespace

std::span<const engine::EnumEntry> EnumNamesOf(QuestReward::RewardType) {
    static constexpr engine::EnumEntry names[] = {
        {"NO_REWARD", 0}, {"PICKUP", 1}, {"UI_QUEST_REWARD_SCREEN", 2}, {"INSTANT", 3}};
    return names;
}

std::shared_ptr<BaseReward> QuestReward::NewReward() {
    if (makeReward)
        if (std::shared_ptr<BaseReward> made = makeReward()) return made;
    return std::make_shared<UntabledReward>();
}

void QuestReward::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("rewardMode", rewardMode);
    v("optionalPickupSourceCharacter", optionalPickupSourceCharacter);
    if (!reward) reward = NewReward();
    v("reward", *reward);
}

void QuestReward::OnCreate() {
    Quest* found = sceneObject()->GetComponent<Quest>();
    quest = found;
    if (!found) return;
    found->onComplete.Add(this, [this] { GiveReward(); });
}

void QuestReward::GiveReward() {
    engine::Ref<QuestReward> self(this);
    auto collected = [self] {
        if (QuestReward* r = self.Get()) r->onCollectedReward.Invoke();
    };
    GameCharacter* player = Tavik::Core::BasePlayerCharacter::localPlayer.Get();
    switch (rewardMode) {
        case RewardType::PICKUP:
            if (GameCharacter* source = optionalPickupSourceCharacter.Get())
                reward->GiveUsingPickup(source, player, collected);
            else
                reward->GiveUsingPickup(transform()->position(), player, collected);
            return;
        case RewardType::UI_QUEST_REWARD_SCREEN:
            if (UIQuestRewardScreen* screen = UIQuestRewardScreen::instance.Get()) {
                screen->Show(reward, collected);
            } else if (reward->type == BaseReward::Type::NONE) {
                collected();  // the screen would not show it either
            } else {
                // Without the screen the reward would be lost: it is given at once instead.
                engine::Debug::LogWarning("There is no quest-reward screen; the quest's reward is given at once");
                reward->GiveInstant(player);
                collected();
            }
            return;
        case RewardType::INSTANT:
            reward->GiveInstant(player);
            collected();
            return;
        case RewardType::NO_REWARD:
            collected();
            return;
    }
}

}  // namespace Tavik::Components
