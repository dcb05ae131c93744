#pragma once
// QuestDialogInteraction: a character in the world that gives a quest. On a visit it assigns
// the quest through a speech series (the visitor frozen, facing it, until the series ends),
// reminds the player while the quest runs, and completes a quest that is ready; between
// visits it thinks aloud every 20 to 39 s of real time.
//
// The completion freezes the local player, and a release always follows: the thanks series
// (dialogAfterReward) starts once the reward is handed over, or at once from the completion
// when the reward was handed over already, when the quest has no reward component, or when
// the reward will never report (a NONE reward given as a pickup); its end unfreezes the
// player. Should nothing release the player (a pickup destroyed in flight, a bubble removed
// mid-series), a fallback does, with a warning, once the longest series this giver can speak
// plus `releaseGraceSeconds` have passed. The assignment's freeze has the same fallback.
//
// Series callbacks, the fallback and the thoughts act only on objects still alive.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "world/interaction/DynamicInteractionEntity.h"

class CharacterDialog;
class GameCharacter;

namespace Tavik::Components {

class Quest;

class QuestDialogInteraction : public Tavik::Core::DynamicInteractionEntity {
public:
    // Seconds each line stays up.
    static constexpr float kLineSeconds = 5.0f;

    engine::Ref<CharacterDialog> dialog;
    engine::Ref<Quest> quest;
    std::vector<std::string> dialogOnAssign;
    std::vector<std::string> dialogWhenAssigned;
    std::vector<std::string> dialogAfterReward;
    std::vector<std::string> playerDialogAfterAssign;
    std::vector<std::string> playerDialogWhenCompleted;
    std::vector<std::string> playerDialogAfterReward;
    std::vector<std::string> randomThoughtsBeforeAssigned;
    std::vector<std::string> randomThoughtsWhileAssigned;
    std::vector<std::string> randomThoughtsAfterCompleted;
    // Real seconds beyond the longest series before a frozen player is released anyway.
    float releaseGraceSeconds = 5.0f;

    // The quest has a reward component.
    bool hasReward() const;
    // A player frozen by this giver has not been released yet.
    bool isHoldingPlayer() const { return holding_; }

    void Fields(engine::FieldVisitor& v) override;
    void OnStart() override;
    void OnPlayerBeginInteract(GameCharacter* player) override;

    // The thoughts for the quest's state: none while it is ready and still active.
    const std::vector<std::string>* ThoughtsForState() const;

private:
    void OnQuestComplete();
    void OnRewardCollected();
    void StartAfterReward();
    // Freezes `character` facing this giver until Release (or the fallback).
    void Hold(GameCharacter* character);
    void Release();
    float LongestSeriesSeconds() const;

    bool isAssigningQuest = false;
    bool completing_ = false;
    bool rewardCollected_ = false;
    bool afterRewardStarted_ = false;
    bool holding_ = false;
    // Counts holds: a fallback acts only for the hold it was scheduled with.
    std::uint64_t holdSerial_ = 0;
    engine::Ref<GameCharacter> held_;
};

}  // namespace Tavik::Components
