/*
 * Ties the end of a round to the game's events. OnCreate installs the model-deletion hook and the
 * listeners, a level-complete event starts a timer that opens the result screen, and OnDestroyed
 * withdraws the hook.
 */
#include "game/EndGameScene.h"

#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "game/GenericObjectGroup.h"
#include "game/UILevelCompleteScreen.h"
#include "framework/runtime/SimpleTimer.h"

ENGINE_REGISTER(EndGameScene, engine::Component);

void EndGameScene::OnCreate() {
    // The hook sits in static state outside this object, so it captures a Ref and tests it before
    // the call.
    engine::Ref<EndGameScene> self(this);
    GameEvents::hooks.deleteModel = [self] {
        if (self) self->DeleteModel();
    };
    GameEvents::onReset.Add(this, [] { engine::Physics::autoSimulation = false; });
    GameEvents::onEnterGameplay.Add(this, [] { engine::Physics::autoSimulation = true; });
    GameEvents::onLevelComplete.Add(this, [this](GameEvents::FinishState f) { BeginEndSequence(static_cast<int>(f)); });
}

void EndGameScene::BeginEndSequence(int finishState) {
    const auto state = static_cast<GameEvents::FinishState>(finishState);
    Tavik::Core::SimpleTimer::Create(endPause, [state] {
        // The game may have left COMPLETE during the pause; the screen must not open over another
        // state. The timer captures only the finish state, so it does not depend on this
        // component.
        if (GameEvents::state != GameEvents::State::COMPLETE) return;
        if (UILevelCompleteScreen* screen = UILevelCompleteScreen::instance.Get()) screen->Show(state);
    });
}

void EndGameScene::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("endPause", endPause);
}

void EndGameScene::OnDestroyed() { GameEvents::hooks.deleteModel = nullptr; }

void EndGameScene::DeleteModel() {
    if (GameManager::currentObjectGroupInstance) GameManager::currentObjectGroupInstance->DeleteObjects();
}
