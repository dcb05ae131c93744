// ScreenBTCFTUE: shown on the very first start with its countdown, never again once closed.

#include "rewards/ui/ScreenBTCFTUE.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"

namespace {

using BitCoinSDK::ScreenBTCFTUE;
using engine::SceneObject;

// Drives the intro screen on a manual clock and reads back its countdown text, the start button
// and the panel. SetUp gives each test an empty in-memory preference store, and Build can then run
// more than once within a test: it replaces the scene objects but keeps the store, so a second
// Build acts as the next start of the game. Time moves just through engine.Step and RunFor, which
// makes the countdown repeatable.
class ScreenBTCFTUETest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        engine.Step(0.25f);
    }
    void TearDown() override {
        if (root) engine::DestroyImmediate(root);
    }
    ScreenBTCFTUE* Build() {
        if (root) engine::DestroyImmediate(root);
        root = SceneObject::Create("Intro");
        // The object stays inactive until its references are assigned, so the screen does not come
        // alive with empty fields.
        root->SetActive(false);
        auto* screen = root->AddComponent<ScreenBTCFTUE>();
        screen->panel = SceneObject::Create("Panel", root->transform());
        screen->panel->SetActive(false);
        screen->countdownTXT = SceneObject::Create("Count", screen->panel->transform())->AddComponent<engine::UIText>();
        auto* button = SceneObject::Create("Start", screen->panel->transform());
        screen->buttonOpacity = button->AddComponent<engine::CanvasGroup>();
        screen->startBTN = button->AddComponent<engine::UIButton>();
        root->SetActive(true);
        return screen;
    }

    engine::Engine engine{engine::ClockMode::Manual};
    SceneObject* root = nullptr;
};

TEST_F(ScreenBTCFTUETest, FirstStartCountsDownThenUnlocksAndClosingIsRemembered) {
    ScreenBTCFTUE* screen = Build();
    ASSERT_TRUE(screen->panel->activeSelf());
    EXPECT_FALSE(screen->startBTN->interactable);
    EXPECT_FLOAT_EQ(screen->buttonOpacity->alpha, 0.5f);
    // The list begins with the text at time zero and grows on changes alone, so sixty frames
    // reduce to six entries.
    std::vector<std::string> seen{screen->countdownTXT->text};
    for (int frame = 0; frame < 60; ++frame) {  // 5 s in frames of 1/12 s
        engine.Step(1.0f / 12.0f);
        if (seen.back() != screen->countdownTXT->text) seen.push_back(screen->countdownTXT->text);
        // Frame 52 is the 53rd step, and 53/12 s is about 4.4 s, still inside the last second.
        if (frame == 52) {
            EXPECT_FALSE(screen->startBTN->interactable);  // 4.4 s: not yet
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "4", "3", "2", "1", ">"}));
    EXPECT_TRUE(screen->startBTN->interactable);
    EXPECT_FLOAT_EQ(screen->buttonOpacity->alpha, 1.0f);

    screen->startBTN->Click();
    EXPECT_FALSE(screen->panel->activeSelf());
    EXPECT_TRUE(ScreenBTCFTUE::isShown());
    screen = Build();  // the next start
    EXPECT_FALSE(screen->panel->activeSelf());
}

TEST_F(ScreenBTCFTUETest, APeriodThatIsNotWholeStillEnds) {
    ScreenBTCFTUE* screen = Build();
    // Build has already shown the screen with its default period, so Show is called again to start
    // over with 1.5 s. The 3 s that follow are twice that.
    screen->loadingPeriod = 1.5f;
    screen->Show();
    engine.RunFor(3.0f, 0.1f);
    EXPECT_EQ(screen->countdownTXT->text, ">");
    EXPECT_TRUE(screen->startBTN->interactable);
}

}  // namespace
