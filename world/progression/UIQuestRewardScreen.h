#pragma once
// UIQuestRewardScreen: the screen that presents a quest's reward and gives it to the local
// player when the player collects. A reward of type NONE is not presented: its completion
// runs at once.

#include <functional>
#include <memory>

#include "engine/core/Ref.h"
#include "framework/ui/UIBaseScreen.h"
#include "world/progression/BaseReward.h"
#include "world/progression/UIReward.h"

class UIQuestRewardScreen : public UIBaseScreen {
public:
    // The one screen, set at its creation.
    static inline engine::Ref<UIQuestRewardScreen> instance;

    engine::Ref<UIReward> rewardDisplay;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;

    // Shows the reward (its view refreshed, the buttons on) and keeps it with `onCollect`.
    virtual void Show(std::shared_ptr<BaseReward> reward, std::function<void()> onCollect);
    // The collect button: buttons off, the screen hides, the reward goes to the local player,
    // then the completion runs.
    virtual void OnClickCollect();

    using UIBaseScreen::Show;

protected:
    std::shared_ptr<BaseReward> reward;
    std::function<void()> onCollect;
};
