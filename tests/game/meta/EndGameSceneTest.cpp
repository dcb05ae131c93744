// The end scene after a round: the pile shows exactly the swallowed objects by kind (the last
// one included), each tapped stack counts once on the tally, the customers walk up and the
// level-complete screen follows; nothing the end scene made outlives the next reset, so ten
// rounds leave as many objects as one.

#include <map>
#include <string>

#include "engine/core/Object.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "game/meta/EndGameScene.h"
#include "game/core/FXManager.h"
#include "game/play/SATSGiftSpawnerManager.h"
#include "engine/particles/ParticleSystem.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"
#include "game/screens/UIEndScreen.h"
#include "game/screens/UILevelCompleteScreen.h"
#include "tests/game/GameSceneFixture.h"

namespace {

class EndGameSceneTest : public GameSceneFixture {
protected:
    // Swallows the first `count` objects of the board the way the hole's consumer does, and
    // returns how many of each kind went in.
    std::map<std::string, int> Swallow(int count) {
        std::map<std::string, int> byKind;
        GenericObjectGroup* group = GameManager::currentObjectGroupInstance.get();
        GameEvents::EnterGameplay();
        Frames(1);
        for (int i = 0; i < count; ++i) {
            GenericObject* object = group->spawnedObjects[static_cast<std::size_t>(i)].Get();
            ++byKind[object->type];
            object->sceneObject()->SetActive(false);
            GameEvents::EnterConsumeBlock(object->sceneObject());
        }
        return byKind;
    }

    static std::map<std::string, int> Shown() {
        std::map<std::string, int> shown;
        for (const auto& item : UIEndScreen::instance->activeListItems) shown[item->typeName] = item->quantity;
        return shown;
    }

    // Taps every stack and lets the objects land and the customers walk.
    void TapEveryStack() {
        for (const auto& item : UIEndScreen::instance->activeListItems)
            if (item->button) item->button->Click();
        Frames(60 * 3);
    }

    static std::string TallyText() { return LevelCompleteTallly::instance->percentTXT->text; }
};

TEST_F(EndGameSceneTest, AWonRoundShowsEverySwallowedObjectByKindAndTalliesEachOnce) {
    LoadScene(0);
    const int total = GameManager::currentObjectGroupInstance->totalNumObjects();
    std::map<std::string, int> swallowed = Swallow(total);
    ASSERT_EQ(GameEvents::state, GameEvents::State::COMPLETE);
    std::map<std::string, int> expected;
    for (const auto& [kind, count] : Shown()) expected[kind] = swallowed.count(kind) ? swallowed[kind] : 0;
    EXPECT_EQ(Shown(), expected);
    int shownTotal = 0;
    for (const auto& [kind, count] : Shown()) shownTotal += count;
    EXPECT_EQ(shownTotal, total);

    TapEveryStack();
    EXPECT_EQ(TallyText(), "100%");
    EXPECT_NEAR(UIEndScreen::instance->totalRoundPercent, 100.0f, 1e-3f);
    EndGameScene* scene = EndGameScene::instance();
    EXPECT_EQ(scene->customersArrived, EndGameScene::kNumCustomers);
    Frames(60 * 3);
    ASSERT_TRUE(UILevelCompleteScreen::instance);
    EXPECT_TRUE(UILevelCompleteScreen::instance->panel->activeSelf());
    EXPECT_FALSE(UIEndScreen::instance->panel->activeSelf());
}

TEST_F(EndGameSceneTest, ALostRoundTalliesTheShareThatWasSwallowed) {
    LoadScene(0);
    const int total = GameManager::currentObjectGroupInstance->totalNumObjects();
    const int some = total / 2;
    Swallow(some);
    GameEvents::EnterLevelComplete(GameEvents::FinishState::FAIL);
    int shown = 0;
    for (const auto& [kind, count] : Shown()) shown += count;
    EXPECT_EQ(shown, some);
    TapEveryStack();
    // Each object once: no stack adds an extra step for its last object.
    EXPECT_NEAR(UIEndScreen::instance->totalRoundPercent, 100.0f * static_cast<float>(some) / static_cast<float>(total), 1e-3f);
    EXPECT_TRUE(UIEndScreen::instance->blueAndRedFlashingLight->activeSelf());
}

TEST_F(EndGameSceneTest, NothingSwallowedStartsTheQueueAtOnceWithoutThePolice) {
    LoadScene(0);
    GameEvents::EnterGameplay();
    Frames(1);
    GameEvents::EnterLevelComplete(GameEvents::FinishState::FAIL);
    for (const auto& item : UIEndScreen::instance->activeListItems) {
        EXPECT_EQ(item->quantity, 0);
        EXPECT_TRUE(item->unavailableOverlay->activeSelf());
        // Tapping an empty stack does nothing.
        item->OnClick();
        EXPECT_FALSE(item->finished);
    }
    Frames(60 * 2);
    EXPECT_EQ(EndGameScene::instance()->customersArrived, EndGameScene::kNumCustomers);
    EXPECT_FALSE(UIEndScreen::instance->blueAndRedFlashingLight->activeSelf());
}

// The effects manager keeps pools of its own (the pooled effects are not handed back headless,
// so they grow); they are not the end scene's and are left out of the count.
std::size_t SceneObjectsOutsideEffectPools() {
    std::size_t count = 0;
    for (engine::Transform* t : engine::FindObjectsOfType<engine::Transform>(true)) {
        bool pooled = false;
        for (engine::Transform* p = t; p && !pooled; p = p->parent()) pooled = p->sceneObject()->GetComponent<FXManager>() != nullptr ||
                     p->sceneObject()->GetComponent<engine::ParticleSystem>() != nullptr;
        if (!pooled) ++count;
    }
    return count;
}

TEST_F(EndGameSceneTest, TenRoundsLeaveAsManySceneObjectsAsOne) {
    LoadScene(0);
    // The sats gift comes every few rounds and is not the end scene's either.
    for (SATSGiftSpawnerManager* gifts : engine::FindObjectsOfType<SATSGiftSpawnerManager>(true)) gifts->attemptFrequency = 1e9f;
    auto round = [&] {
        const int total = GameManager::currentObjectGroupInstance->totalNumObjects();
        Swallow(total / 3);
        GameEvents::EnterLevelComplete(GameEvents::FinishState::FAIL);
        TapEveryStack();
        Frames(60 * 3);
        if (UILevelCompleteScreen* complete = UILevelCompleteScreen::instance.Get(); complete && complete->collectButton)
            complete->collectButton->Click();
        Frames(5);
        ASSERT_EQ(GameEvents::state, GameEvents::State::MENU);
    };
    round();
    const std::size_t afterFirst = SceneObjectsOutsideEffectPools();
    EXPECT_TRUE(EndGameScene::instance()->customers.empty());
    for (int i = 0; i < 9; ++i) round();
    EXPECT_EQ(SceneObjectsOutsideEffectPools(), afterFirst);
}

TEST_F(EndGameSceneTest, TheTallyTextNeverShowsMoreThanAHundredPercent) {
    LoadScene(0);
    LevelCompleteTallly* tally = LevelCompleteTallly::instance.Get();
    for (auto [t, text] : {std::pair{0.0f, "0%"}, {12.3456f, "12.35%"}, {50.0f, "50%"}, {130.0f, "100%"}}) {
        tally->SetProgressBarValue(t);
        EXPECT_EQ(TallyText(), text) << t;
    }
}

}  // namespace
