#pragma once
// Shared set-up of the quest-giver tests: the quest fixture, and a giver: a character at
// (5, 0, 0) with its walk-in zone of radius 1, a manual quest "bring" of target 5 on the
// giver's object counting the player's apples (its reward, when asked for, 10 money given as
// `mode` says, flying from the giver), two lines of assignment speech and one line for each
// other list but the after-reward speech, which the test chooses.

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "tests/world/quests/QuestFixture.h"
#include "world/interaction/EnterInteraction.h"
#include "world/quests/QuestDialogInteraction.h"
#include "world/quests/QuestHelpers.h"

namespace worldtest {

class QuestGiverFixture : public QuestFixture {
protected:
    using QuestDialogInteraction = Tavik::Components::QuestDialogInteraction;
    using ManualProgressQuest = Tavik::Components::ManualProgressQuest;
    using Mode = Tavik::Components::QuestReward::RewardType;

    struct GiverSetup {
        bool withReward = true;
        Mode mode = Mode::PICKUP;
        BaseReward::Type rewardType = BaseReward::Type::CURRENCY;
        std::vector<std::string> afterReward = {"Thank you!"};
        std::string questId = "bring";
        std::string resource = "apple";
    };

    // The giver; its quest's creation and the giver's run in one scene load.
    QuestDialogInteraction* MakeGiver(const GiverSetup& setup) {
        GameCharacter* character = Build(setup);
        giver->dialog = character->dialog;  // made by the character's creation
        return giver;
    }

    // Takes the giver and its zone out of the world now.
    void RemoveGiver() {
        engine::DestroyImmediate(giver->interactionPoint.Get()->sceneObject());
        engine::DestroyImmediate(giver->sceneObject());
    }

    // A visit as the zone reports it.
    void Visit() { giver->OnPlayerBeginInteract(player); }
    // The lines the giver and the player show now.
    std::string GiverLine() const { return giver->dialog.Get()->dialog; }
    std::string PlayerLine() const { return player->dialog.Get()->dialog; }

    ManualProgressQuest* quest = nullptr;
    QuestDialogInteraction* giver = nullptr;

private:
    GameCharacter* Build(const GiverSetup& setup) {
        engine::SceneLoadScope building;
        GameCharacter* character = MakeCharacter("giver");
        character->transform()->SetPosition({5, 0, 0});
        engine::SceneObject* object = character->sceneObject();
        quest = object->AddComponent<ManualProgressQuest>();
        quest->id = setup.questId;
        quest->progressTargetValue = 5;
        quest->title = "Bring 5 apples";
        if (setup.withReward) {
            auto* reward = object->AddComponent<Tavik::Components::QuestReward>();
            reward->rewardMode = setup.mode;
            reward->optionalPickupSourceCharacter = character;
            reward->reward->MakeCurrencyReward(CurrencyReference("money"), BaseReward::Size::NORMAL);
            reward->reward->type = setup.rewardType;
        }
        if (!setup.resource.empty())
            object->AddComponent<Tavik::Components::QuestHelperCollectResources>()->resource =
                ResourceReference(setup.resource);
        giver = object->AddComponent<QuestDialogInteraction>();
        giver->interactionPoint = Tavik::Core::EnterInteraction::Create({5, 0, 0}, 1.0f);
        giver->quest = quest;
        giver->dialogOnAssign = {"Hello there.", "Bring me 5 apples."};
        giver->dialogWhenAssigned = {"Apples, please."};
        giver->dialogAfterReward = setup.afterReward;
        giver->playerDialogAfterAssign = {"Apples it is."};
        giver->playerDialogWhenCompleted = {"That is five."};
        giver->playerDialogAfterReward = {"Nice."};
        giver->randomThoughtsBeforeAssigned = {"Anyone?"};
        giver->randomThoughtsWhileAssigned = {"Where are my apples?"};
        giver->randomThoughtsAfterCompleted = {"Good apples."};
        return character;
    }
};

}  // namespace worldtest
