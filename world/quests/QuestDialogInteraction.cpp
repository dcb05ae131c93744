/*
 * Runs a quest giver's conversation from the state of its quest. An interaction assigns a waiting
 * quest, repeats the reminder for an active one, or hands in a ready one. Assignment and
 * completion freeze the player with Hold, and the callback at the end of the spoken series calls
 * Release; a delayed check covers a series that never ends. Completion and reward collection can
 * arrive in either order, and StartAfterReward speaks the thanks once both are settled. Callbacks
 * that may run late carry weak handles and resolve them first.
 */
#include "world/quests/QuestDialogInteraction.h"

#include <algorithm>
#include <initializer_list>

#include "engine/log/Debug.h"
#include "engine/math/Random.h"
#include "engine/routines/Routine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/runtime/CInvoker.h"
#include "framework/scene/IListExtensions.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/characters/CharacterDialog.h"
#include "world/quests/Quest.h"
#include "world/quests/QuestReward.h"

ENGINE_REGISTER(Tavik::Components::QuestDialogInteraction, Tavik::Core::DynamicInteractionEntity);

namespace Tavik::Components {

namespace {

using Type = CharacterDialog::DialogType;

// Shows `lines` on the character's bubble; without a bubble the series has nothing to wait
// for, and `done` runs at once.
void Series(CharacterDialog* bubble, const std::vector<std::string>& lines, Type type, bool force,
            CharacterDialog::Callback done = {}) {
    if (bubble) {
        bubble->ShowSeries(lines, std::move(done), force, QuestDialogInteraction::kLineSeconds, type);
        return;
    }
    if (done) done();
}

CharacterDialog* BubbleOf(GameCharacter* character) {
    return character ? character->dialog.Get() : nullptr;
}

// Every 20 to 39 whole seconds of real time, one thought for the quest's state.
engine::Routine RandomThoughts(engine::Ref<QuestDialogInteraction> self) {
    for (;;) {
        co_await engine::RealSeconds{static_cast<float>(engine::Random::Range(20, 40))};
        // Resolved again after each wait, because the giver may have been destroyed meanwhile; the
        // routine then ends.
        QuestDialogInteraction* giver = self.Get();
        if (!giver) co_return;
        const std::vector<std::string>* thoughts = giver->ThoughtsForState();
        CharacterDialog* bubble = giver->dialog.Get();
        if (bubble && thoughts && !thoughts->empty())
            bubble->Show(IListExtensions::RandomItem(*thoughts), false, QuestDialogInteraction::kLineSeconds,
                         Type::THOUGHT);
    }
}

}  // namespace

void QuestDialogInteraction::Fields(engine::FieldVisitor& v) {
    DynamicInteractionEntity::Fields(v);
    v("dialog", dialog);
    v("quest", quest);
    v("dialogOnAssign", dialogOnAssign);
    v("dialogWhenAssigned", dialogWhenAssigned);
    v("dialogAfterReward", dialogAfterReward);
    v("playerDialogAfterAssign", playerDialogAfterAssign);
    v("playerDialogWhenCompleted", playerDialogWhenCompleted);
    v("playerDialogAfterReward", playerDialogAfterReward);
    v("randomThoughtsBeforeAssigned", randomThoughtsBeforeAssigned);
    v("randomThoughtsWhileAssigned", randomThoughtsWhileAssigned);
    v("randomThoughtsAfterCompleted", randomThoughtsAfterCompleted);
    v("releaseGraceSeconds", releaseGraceSeconds);
}

bool QuestDialogInteraction::hasReward() const {
    Quest* own = quest.Get();
    return own && own->reward();
}

const std::vector<std::string>* QuestDialogInteraction::ThoughtsForState() const {
    Quest* own = quest.Get();
    if (!own) return nullptr;
    const bool active = own->active();
    const bool ready = own->readyToComplete();
    if (!active && !ready) return &randomThoughtsBeforeAssigned;
    if (active && !ready) return &randomThoughtsWhileAssigned;
    if (!active && ready) return &randomThoughtsAfterCompleted;
    // Active and ready, so waiting to be handed in: there is no list for this state, and the
    // thought routine stays silent for that round.
    return nullptr;
}

void QuestDialogInteraction::OnStart() {
    DynamicInteractionEntity::OnStart();
    Quest* own = quest.Get();
    if (!own) {
        engine::Debug::LogError("The quest giver \"" + sceneObject()->name + "\" has no quest");
        return;
    }
    // Off only for a quest that is ready but no longer active, meaning it was completed before
    // this start. One that is ready and still active must stay reachable, or it could not be
    // handed in.
    if (Tavik::Core::BaseInteraction* zone = interactionPoint.Get())
        zone->SetInteractible(!own->readyToComplete() || own->active());
    own->onComplete.Add(this, [this] { OnQuestComplete(); });
    own->onProgressComplete.Add(this, [this] {
        // The player is looked up when the event fires, not at subscription, so a player created
        // later is still found.
        Series(BubbleOf(Tavik::Core::BasePlayerCharacter::localPlayer.Get()), playerDialogWhenCompleted,
               Type::THOUGHT, true);
    });
    if (QuestReward* reward = own->reward())
        reward->onCollectedReward.Add(this, [this] { OnRewardCollected(); });
    StartRoutine(RandomThoughts(this));
}

void QuestDialogInteraction::OnPlayerBeginInteract(GameCharacter* player) {
    DynamicInteractionEntity::OnPlayerBeginInteract(player);
    Quest* own = quest.Get();
    if (!own || !player) return;
    const bool ready = own->readyToComplete();
    if (!own->active() && !ready) {
        // Drops a repeated interaction while the assignment lines are running, which would
        // otherwise start a second hold and series.
        if (isAssigningQuest) return;
        isAssigningQuest = true;
        // Must come before the series: without a bubble the callback runs at once, and its Release
        // has to find the hold already made. In the other order the player would stay frozen until
        // the delayed check.
        Hold(player);
        const engine::Ref<QuestDialogInteraction> self(this);
        Series(dialog.Get(), dialogOnAssign, Type::SPEECH, false, [self] {
            QuestDialogInteraction* giver = self.Get();
            if (!giver) return;
            GameCharacter* visitor = giver->held_.Get();
            // The quest is assigned only when the lines have finished, so its progress does not
            // count while the giver is still speaking.
            if (Quest* q = giver->quest.Get()) q->SetActive();
            giver->Release();
            Series(BubbleOf(visitor), giver->playerDialogAfterAssign, Type::THOUGHT, true);
        });
        return;
    }
    if (own->active() && !ready) {
        Series(dialog.Get(), dialogWhenAssigned, Type::SPEECH, false);
        return;
    }
    // Only ready quests get this far. One with autoComplete is left to CheckProgress, and
    // TryToComplete refuses an inactive one, so talking after completion changes nothing.
    if (ready && !own->autoComplete) own->TryToComplete();
}

void QuestDialogInteraction::OnQuestComplete() {
    Hold(Tavik::Core::BasePlayerCharacter::localPlayer.Get());
    if (Tavik::Core::BaseInteraction* zone = interactionPoint.Get()) zone->SetInteractible(false);
    completing_ = true;
    Quest* own = quest.Get();
    QuestReward* reward = own ? own->reward() : nullptr;
    // A NONE reward given as a pickup never flies, so it never reports.
    const bool neverReports = reward && reward->rewardMode == QuestReward::RewardType::PICKUP &&
                              reward->reward && reward->reward->type == BaseReward::Type::NONE;
    // Starts the thanks now if no collection is still to come: there is no reward, it was already
    // collected, or it will not report. Otherwise OnRewardCollected starts them.
    if (!reward || rewardCollected_ || neverReports) StartAfterReward();
}

void QuestDialogInteraction::OnRewardCollected() {
    rewardCollected_ = true;
    // Handed over during the completion itself (before the freeze): the completion starts
    // the thanks once the player is frozen.
    if (completing_) StartAfterReward();
}

void QuestDialogInteraction::StartAfterReward() {
    // Both the completion and the collection can lead here, and a later collection event must not
    // repeat the thanks.
    if (afterRewardStarted_) return;
    afterRewardStarted_ = true;
    const engine::Ref<QuestDialogInteraction> self(this);
    Series(dialog.Get(), dialogAfterReward, Type::SPEECH, false, [self] {
        QuestDialogInteraction* giver = self.Get();
        if (!giver) return;
        GameCharacter* player = giver->held_.Get();
        giver->Release();
        Series(BubbleOf(player), giver->playerDialogAfterReward, Type::THOUGHT, true);
    });
}

float QuestDialogInteraction::LongestSeriesSeconds() const {
    std::size_t longest = 0;
    for (const auto* lines : {&dialogOnAssign, &dialogWhenAssigned, &dialogAfterReward,
                              &playerDialogAfterAssign, &playerDialogWhenCompleted, &playerDialogAfterReward})
        longest = std::max(longest, lines->size());
    // One bound for whichever series a hold waits on, with a spare second for each line: a longest
    // list of 4 lines gives 4 * kLineSeconds + 4. If all the lists are empty it is 0, and only the
    // grace time remains.
    return (kLineSeconds + 1.0f) * static_cast<float>(longest);
}

void QuestDialogInteraction::Hold(GameCharacter* character) {
    // With no character nothing is held and no check is scheduled; the series still runs and its
    // Release does nothing.
    if (!character) return;
    character->SetFrozen(true, transform()->position());
    held_ = character;
    holding_ = true;
    // Ties the delayed check to this hold. If hold 1 was released and hold 2 is running when the
    // first check fires, 1 differs from 2 and the player stays frozen for hold 2.
    const std::uint64_t serial = ++holdSerial_;
    const engine::Ref<QuestDialogInteraction> self(this);
    const engine::Ref<GameCharacter> frozen(character);
    const float waited = LongestSeriesSeconds() + releaseGraceSeconds;
    Tavik::Core::CInvoker::InvokeDelayed(
        [self, frozen, serial, waited] {
            QuestDialogInteraction* giver = self.Get();
            // A living giver knows whether this hold is still open. Once the giver is gone, its
            // dialog callbacks return without releasing, so the check goes on and unfreezes the
            // character through its own handle.
            if (giver && (!giver->holding_ || giver->holdSerial_ != serial)) return;
            GameCharacter* player = frozen.Get();
            if (!player) return;
            engine::Debug::LogWarning(
                "The quest giver " +
                std::string(giver ? "\"" + giver->sceneObject()->name + "\"" : "that was removed") +
                " released a player still frozen after " + std::to_string(static_cast<int>(waited)) + " s");
            if (giver)
                giver->Release();
            else
                player->SetFrozen(false);
        },
        waited);
}

void QuestDialogInteraction::Release() {
    if (!holding_) return;
    // Clearing the flag also turns the pending delayed check into a no-op. `held_` keeps its
    // value, so a new hold simply overwrites it.
    holding_ = false;
    if (GameCharacter* player = held_.Get()) player->SetFrozen(false);
}

}  // namespace Tavik::Components
