#pragma once
// SATSGiftSpawnerManager: every few finished rounds, places a sats gift at one of the current
// level's marker points when the game returns to the menu. The count of rounds lives in
// GameEvents::persistentAttempts; the frequency comes from remote configuration.
//
// Its start-time reset waits for the game manager's set-up when that has not run yet, so the
// first reset always finds the level laid out and the upgrades loaded.
//
// Main thread only.

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"

class SATSGiftSpawnerManager : public engine::Component {
public:
    engine::Ref<engine::SceneObject> giftTemplate;
    float attemptFrequency = 2.0f;
    engine::Ref<engine::SceneObject> initGift;

    void OnCreate() override;
    void OnStart() override;
    void GetRemoteParameters();
    void SpawnData();
    void OnReset();

    void Fields(engine::FieldVisitor& v) override;
};
