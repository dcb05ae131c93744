/*
 * Each debug action passes the same gate, Allowed, and then starts a static SatsAPI request
 * without handling the reply here.
 */
#include "rewards/SatsTests.h"

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "rewards/SatsAPI.h"

ENGINE_REGISTER(SatsTests, engine::Component);

void SatsTests::OnCreate() {
    if (!debugButtonsEnabled) sceneObject()->SetActive(false);
}

// The flag is read on every call, so switching it off later also blocks buttons already visible.
bool SatsTests::Allowed() const {
    if (debugButtonsEnabled) return true;
    engine::Debug::LogWarning("SatsTests: debug buttons are off");
    return false;
}

void SatsTests::TestReward() {
    if (Allowed()) SatsAPI::GetReward();
}

void SatsTests::TestDoubleReward() {
    if (Allowed()) SatsAPI::DoubleLastReward();
}

void SatsTests::TestRV() {
    if (Allowed()) SatsAPI::GetGameRVReward();
}
