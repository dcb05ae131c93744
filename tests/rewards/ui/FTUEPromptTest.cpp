// FTUEPrompt: a hint shown once per install after its delay, the rest of the delay kept across
// runs on the clock the prompt waits on.

#include "rewards/ui/FTUEPrompt.h"

#include <gtest/gtest.h>

#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/runtime/CInvoker.h"

namespace {

using engine::SceneObject;

// Runs a prompt on a manual clock through several starts against an in-memory preference store,
// which carries the remaining wait and the shown flag from one Start() to the next. Leave()
// destroys the root and so ends a run.
class FTUEPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        engine.Step(0.25f);
    }
    void TearDown() override {
        Leave();
        Tavik::Core::CInvoker::CancelAll();
        engine::Time::SetTimeScale(1.0f);
    }
    FTUEPrompt* Start() {
        root = SceneObject::Create("Prompt");
        // Kept inactive until the fields are set, so the prompt does not start with default
        // values.
        root->SetActive(false);
        auto* p = root->AddComponent<FTUEPrompt>();
        p->ID = "cashout";
        p->showAfterSeconds = 30;
        p->hideAfterSeconds = 5;
        hint = SceneObject::Create("Hint", root->transform());
        p->prompt = hint;
        root->SetActive(true);
        engine.Step(0.1f);
        return p;
    }
    void Leave() {
        if (root) engine::DestroyImmediate(root);
        root = nullptr;
    }

    engine::Engine engine{engine::ClockMode::Manual};
    SceneObject* root = nullptr;
    SceneObject* hint = nullptr;
};

TEST_F(FTUEPromptTest, LeavingEarlyKeepsTheRestOfTheWaitForTheNextRun) {
    Start();
    EXPECT_FALSE(hint->activeSelf());
    engine.RunFor(10.0f, 0.5f);
    Leave();
    // 30 - 10 = 20 s are left. The tolerance covers the 0.1 s step in Start().
    EXPECT_NEAR(engine::PreferenceStore::Current().GetFloat("onboardedTime.cashout"), 20.0f, 0.2f);

    Start();
    // 19 s stay below the 20 left, and the next 1.5 s pass them.
    engine.RunFor(19.0f, 0.5f);
    EXPECT_FALSE(hint->activeSelf());
    engine.RunFor(1.5f, 0.5f);
    EXPECT_TRUE(hint->activeSelf());
    EXPECT_EQ(engine::PreferenceStore::Current().GetInt("onboarded.cashout"), 1);
    engine.RunFor(5.5f, 0.5f);
    EXPECT_FALSE(hint->activeSelf());
    Leave();

    // With no wait left, only the shown flag can keep the hint hidden.
    engine::PreferenceStore::Current().SetFloat("onboardedTime.cashout", 0);  // whatever is left
    Start();
    engine.RunFor(2.0f, 0.5f);
    EXPECT_FALSE(hint->activeSelf());  // shown once, never again
}

TEST_F(FTUEPromptTest, SlowedGameTimeDoesNotSkewTheRestKept) {
    engine::Time::SetTimeScale(0.25f);
    Start();
    engine.RunFor(10.0f, 0.5f);  // real seconds (the wait's own clock)
    Leave();
    // At scale 0.25 the 10 real seconds are 2.5 game seconds. Counting those would leave 27.5, not
    // 20.
    EXPECT_NEAR(engine::PreferenceStore::Current().GetFloat("onboardedTime.cashout"), 20.0f, 0.2f);
}

}  // namespace
