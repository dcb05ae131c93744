#include "game/core/GameEvents.h"

#include "engine/loop/Time.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/runtime/CInvoker.h"

GameEvents::State GameEvents::state = GameEvents::State::INIT;

engine::Event<> GameEvents::onReset;
engine::Event<> GameEvents::prelimaryReset;
engine::Event<> GameEvents::onEnterGameplay;
engine::Event<> GameEvents::onEnterPaused;
engine::Event<GameEvents::FinishState> GameEvents::onLevelComplete;
engine::Event<> GameEvents::onLevelWin;
engine::Event<> GameEvents::onLevelFail;
engine::Event<> GameEvents::onEnterProgressReview;
engine::Event<> GameEvents::onEnterSkinShop;
engine::Event<engine::SceneObject*> GameEvents::onConsumeBlock;
engine::Event<> GameEvents::onHoleLevelUp;
engine::Event<> GameEvents::onTimerRVWatched;

GameEvents::Hooks GameEvents::hooks;

bool GameEvents::IsUp(const std::function<bool()>& hook) { return hook && hook(); }

// Back to the menu. Ignored while already in the menu.
void GameEvents::EnterReset(bool destroyModel) {
    if (state == State::MENU) return;
    state = State::MENU;
    if (destroyModel && hooks.deleteModel) hooks.deleteModel();
    onReset();
    engine::Time::SetTimeScale(1.0f);
    engine::Time::SetFixedDeltaTime(kPhysicsStep);
}

// Starts or resumes a round. Refused while playing, once the round is complete (a revive video
// whose success arrives after the last object fell in must not restart a finished round), and
// while a screen that blocks the start is up; accepted from every other state.
void GameEvents::EnterGameplay() {
    if (state == State::PLAYING || state == State::COMPLETE) return;
    if (IsUp(hooks.isProgressionScreenActive)) return;
    if (IsUp(hooks.isUpgradeFTUEPanelActive)) return;
    if (IsUp(hooks.isMapGraphPanelActive)) return;
    state = State::PLAYING;
    onEnterGameplay();
}

// The round timer ran out.
void GameEvents::EnterPaused() {
    if (state == State::PAUSED) return;
    state = State::PAUSED;
    onEnterPaused();
}

// Ends the round; a second end before the next state change is ignored entirely.
void GameEvents::EnterLevelComplete(FinishState finishState) {
    if (state == State::COMPLETE) return;
    SetPersistentAttempts(persistentAttempts() + 1);
    state = State::COMPLETE;
    if (finishState == FinishState::WIN && hooks.resetCurrentLevelBestScore) hooks.resetCurrentLevelBestScore();
    onLevelComplete(finishState);
    if (finishState == FinishState::WIN) {
        onLevelWin();
    } else if (finishState == FinishState::FAIL) {
        onLevelFail();
    }
}

void GameEvents::EnterProgressReview() {
    if (state == State::PROGRESS_REVIEW) return;
    state = State::PROGRESS_REVIEW;
    onEnterProgressReview();
}

// Notifications that change no state.
void GameEvents::EnterSkinShop() { onEnterSkinShop(); }
void GameEvents::EnterConsumeBlock(engine::SceneObject* block) { onConsumeBlock(block); }
void GameEvents::EnterHoleLevelUp() { onHoleLevelUp(); }
void GameEvents::EnterTimerRVWatched() { onTimerRVWatched(); }

// Slows the game to `slow` for `time` seconds of real time, physics steps included.
void GameEvents::SetSlowMo(float time, float slow) {
    engine::Time::SetTimeScale(slow);
    engine::Time::SetFixedDeltaTime(kPhysicsStep * slow);
    Tavik::Core::CInvoker::InvokeDelayed(
        [] {
            engine::Time::SetTimeScale(1.0f);
            engine::Time::SetFixedDeltaTime(kPhysicsStep);
        },
        time);
}

// Rounds finished since the last sats gift, kept as a plain preference.
int GameEvents::persistentAttempts() {
    return engine::PreferenceStore::Current().GetInt(kPersistentAttemptsKey, 0);
}
void GameEvents::SetPersistentAttempts(int value) {
    engine::PreferenceStore::Current().SetInt(kPersistentAttemptsKey, value);
}
