/*
 * Holds one reward and its completion between two calls: Show stores both, and OnClickCollect
 * takes them out, gives the reward and runs the completion, which may call Show for the next one.
 */
#include "world/progression/UIQuestRewardScreen.h"

#include <utility>

#include "engine/animation/Methods.h"
#include "engine/types/Types.h"
#include "world/characters/BasePlayerCharacter.h"

ENGINE_REGISTER(UIQuestRewardScreen, UIBaseScreen);
ENGINE_METHOD(UIQuestRewardScreen, OnClickCollect);

void UIQuestRewardScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("rewardDisplay", rewardDisplay);
}

void UIQuestRewardScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
}

void UIQuestRewardScreen::Show(std::shared_ptr<BaseReward> shown, std::function<void()> collect) {
    // A null reward takes the same way out as NONE, without touching what the screen already
    // holds.
    if (!shown || shown->type == BaseReward::Type::NONE) {
        if (collect) collect();
        return;
    }
    UIBaseScreen::Show();
    reward = std::move(shown);
    onCollect = std::move(collect);
    if (UIReward* view = rewardDisplay.Get()) view->Refresh(*reward);
    EnableButtons(true);
}

void UIQuestRewardScreen::OnClickCollect() {
    EnableButtons(false);
    Hide();
    // Taken first: the completion may show the screen again with the next reward.
    std::shared_ptr<BaseReward> given = std::move(reward);
    std::function<void()> then = std::move(onCollect);
    // Given before the completion runs, so that code already finds the player with the reward.
    if (given) given->GiveInstant(Tavik::Core::BasePlayerCharacter::localPlayer.Get());
    if (then) then();
}
