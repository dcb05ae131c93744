#include "game/EndGameScene.h"

#include "engine/core/Ref.h"
#include "engine/physics/Physics.h"
#include "game/GameEvents.h"
#include "game/GameManager.h"
#include "game/GenericObjectGroup.h"

ENGINE_REGISTER(EndGameScene, engine::Component);

void EndGameScene::OnCreate() {
    engine::Ref<EndGameScene> self(this);
    GameEvents::hooks.deleteModel = [self] {
        if (self) self->DeleteModel();
    };
    GameEvents::onReset.Add(this, [] { engine::Physics::autoSimulation = false; });
    GameEvents::onEnterGameplay.Add(this, [] { engine::Physics::autoSimulation = true; });
}

void EndGameScene::OnDestroyed() { GameEvents::hooks.deleteModel = nullptr; }

void EndGameScene::DeleteModel() {
    if (GameManager::currentObjectGroupInstance) GameManager::currentObjectGroupInstance->DeleteObjects();
}
