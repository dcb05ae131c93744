// UILevelProgressBar: the share after each swallow on levels of 1, 2 and 38 objects (never
// 100%), the best marker of a level never played and after a failed round, and the win's reset
// of the best holding whichever of the bar and the hole hears the last swallow first.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObjectGroup.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UILevelProgressBar.h"
#include "tests/support/EngineFixture.h"

namespace {

// Sends swallows to a progress bar through the game's static events and checks its labels, slider,
// fill and best marker. MakeBar and MakeHole each add listeners to the same swallow event, so the
// order in which they are called decides who hears a swallow first. Board sets the object count,
// StartRound resets and enters play, and Swallow raises the event; the hole's listener counts it
// and declares the win at the last object. The count, the game state, the hooks and the current
// group are static and are restored by the fixture.
engine::UIText* Text(engine::SceneObject* parent, const char* name) {
    return engine::SceneObject::Create(name, parent->transform())->AddComponent<engine::UIText>();
}

// A bar with every part, a level database of one level, and a stand-in for the hole that
// counts the swallow and wins at the last object, as the hole does.
class UILevelProgressBarTest : public engine::testing::EngineFixture {
protected:
    UILevelProgressBarTest() {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        GameEvents::state = GameEvents::State::MENU;
        GameEvents::hooks = {};
        // A win clears the level's best through this hook, so without it the best would survive
        // the win. The lookup may find no current level, hence the check.
        GameEvents::hooks.resetCurrentLevelBestScore = [] {
            if (Level* current = GameManager::currentLevel()) current->SetBestScore(0.0f);
        };
        PlayerCharacter::numPiecesCollected = 0;
        database = engine::SceneObject::Create("Levels")->AddComponent<LevelDatabase>();
        level = engine::SceneObject::Create("Level")->AddComponent<Level>();
        level->type = "street";
        level->FoodName = "BURGERS";
        database->list.emplace_back(level);
    }
    // The hole's listener captures this fixture and the events are static, so they are cleared
    // before the fixture goes away.
    ~UILevelProgressBarTest() override {
        GameEvents::onConsumeBlock.Clear();
        GameEvents::onReset.Clear();
        GameEvents::hooks = {};
        GameEvents::state = GameEvents::State::INIT;
        GameManager::currentObjectGroupInstance.reset();
        PlayerCharacter::numPiecesCollected = 0;
    }

    // Builds the bar while its root is inactive, so every part is assigned before the bar goes
    // live. The slider and the best marker's label are not assigned to it; they are only placed
    // beneath it, and the bar has to reach them through the hierarchy.
    void MakeBar() {
        engine::SceneObject* root = engine::SceneObject::Create("Bar");
        root->SetActive(false);
        bar = root->AddComponent<UILevelProgressBar>();
        engine::SceneObject* sliderObject = engine::SceneObject::Create("Slider", root->transform());
        slider = sliderObject->AddComponent<engine::UISlider>();
        bar->progressNumber = Text(root, "Percent");
        bar->leftNumber = Text(root, "Left");
        bar->rightNumber = Text(root, "Right");
        bar->attemptCount = Text(root, "Attempt");
        bar->foodItem = Text(root, "Food");
        bar->currentProgressHandle = engine::SceneObject::Create("Current", root->transform());
        // Created with a RectTransform in place of the plain transform, which is what makes the
        // downcast on the next line valid.
        engine::SceneObject* best = engine::SceneObject::CreateWith<engine::RectTransform>("Best", root->transform());
        bar->bestProgressHandle = static_cast<engine::RectTransform*>(best->transform());
        bestLabel = Text(best, "Label");
        fill = engine::SceneObject::Create("Fill", root->transform())->AddComponent<engine::UIImage>();
        bar->silhouetteFoodIconFill = fill;
        root->SetActive(true);
    }
    // Counts first and compares afterwards, so the win falls on the last swallow itself. It is
    // declared while the swallow event is still being delivered, so a listener added later hears
    // that swallow with the round already complete.
    void MakeHole() {
        GameEvents::onConsumeBlock.Add([this](engine::SceneObject*) {
            ++PlayerCharacter::numPiecesCollected;
            if (PlayerCharacter::numPiecesCollected >= total)
                GameEvents::EnterLevelComplete(GameEvents::FinishState::WIN);
        });
    }
    void Board(int objects) {
        total = objects;
        auto group = std::make_shared<GenericObjectGroup>();
        group->spawnedObjects.resize(static_cast<std::size_t>(objects));
        GameManager::currentObjectGroupInstance = group;
        PlayerCharacter::numPiecesCollected = 0;
    }
    // The count is zeroed and play begins only after the reset has been delivered, so the swallows
    // that follow start from zero in a running round.
    void StartRound() {
        GameEvents::EnterReset(false);
        PlayerCharacter::numPiecesCollected = 0;
        GameEvents::state = GameEvents::State::PLAYING;
    }
    void Swallow() { GameEvents::EnterConsumeBlock(nullptr); }

    LevelDatabase* database = nullptr;
    Level* level = nullptr;
    UILevelProgressBar* bar = nullptr;
    engine::UISlider* slider = nullptr;
    engine::UIText* bestLabel = nullptr;
    engine::UIImage* fill = nullptr;
    int total = 0;
};

TEST_F(UILevelProgressBarTest, TheShareAfterEachSwallowNeverShows100) {
    struct Case {
        int total, swallowed;
        float share;
        const char* label;
    };
    // The share is swallowed / (total - 1), capped at 1: 18 of 38 gives 18 / 37 = 48.6%, shown as
    // 49%. With 2 of 2 the quotient would be 2, and with a single object the divisor would be 0;
    // both come out as 1. The label stops at 99% even when the slider and fill are full.
    const Case cases[] = {
        {1, 1, 1.0f, "99%"},                                // one object: full at its swallow
        {2, 1, 1.0f, "99%"},          {2, 2, 1.0f, "99%"},  // the last object but one fills the bar
        {38, 1, 1.0f / 37, "3%"},     {38, 18, 18.0f / 37, "49%"},
        {38, 36, 36.0f / 37, "97%"},  {38, 37, 1.0f, "99%"},
    };
    MakeBar();
    // One bar serves all the cases, so each reset must also wipe the previous case's label and
    // hide its handle.
    for (const Case& c : cases) {
        Board(c.total);
        bar->OnReset();
        EXPECT_EQ(bar->progressNumber->text, "0%");
        EXPECT_FALSE(bar->currentProgressHandle->activeSelf());
        GameEvents::state = GameEvents::State::PLAYING;
        // The count is set directly and no hole is listening, so even a full count does not end
        // the round.
        PlayerCharacter::numPiecesCollected = c.swallowed;
        bar->OnProgress(nullptr);
        EXPECT_EQ(bar->progressNumber->text, c.label) << c.total << " objects, " << c.swallowed << " swallowed";
        EXPECT_FLOAT_EQ(slider->value(), c.share) << c.total << "/" << c.swallowed;
        EXPECT_FLOAT_EQ(fill->fillAmount(), c.share) << c.total << "/" << c.swallowed;
        EXPECT_TRUE(bar->currentProgressHandle->activeSelf());
    }
    // Halves round to even.
    EXPECT_EQ(UILevelProgressBar::Percent(0.125f), "12%");
    EXPECT_EQ(UILevelProgressBar::Percent(0.375f), "38%");
    // With nothing swallowed the share is 0, even on boards of one object or none, where total - 1
    // is not a usable divisor.
    EXPECT_FLOAT_EQ(UILevelProgressBar::Share(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(UILevelProgressBar::Share(0, 0), 0.0f);
}

TEST_F(UILevelProgressBarTest, TheBestMarkerIsHiddenOnANewLevelAndShowsTheBestOfAFailedRound) {
    Board(38);
    MakeHole();
    MakeBar();
    EXPECT_FALSE(bar->bestProgressHandle->sceneObject()->activeSelf()) << "never played";
    // The label shows the attempt about to be played, one more than the attempts stored: 0 stored
    // reads 1, and 1 stored reads 2 further down.
    EXPECT_EQ(bar->attemptCount->text, "ATTEMPT: 1");
    EXPECT_EQ(bar->foodItem->text, "BURGERS");
    EXPECT_EQ(bar->leftNumber->text, "1");
    EXPECT_EQ(bar->rightNumber->text, "2");

    StartRound();
    // 10 of 38 objects is 10 / 37 = 0.270, which gives the 27% of the label and, after the reset,
    // the position of the best marker.
    for (int i = 0; i < 10; ++i) Swallow();
    EXPECT_EQ(bar->progressNumber->text, "27%");
    GameEvents::EnterLevelComplete(GameEvents::FinishState::FAIL);
    // The attempt is stored by hand before the reset, because the reset is what refreshes the
    // label.
    level->SetNumAttempts(1);
    GameEvents::EnterReset(false);

    EXPECT_FLOAT_EQ(level->bestScore(), 10.0f / 37);
    engine::RectTransform* best = bar->bestProgressHandle.Get();
    EXPECT_TRUE(best->sceneObject()->activeSelf());
    // Both horizontal anchors sit at the best share, which pins the marker to one point along the
    // bar, while the vertical ones span its full height.
    EXPECT_FLOAT_EQ(best->anchorMin().x, 10.0f / 37);
    EXPECT_FLOAT_EQ(best->anchorMax().x, 10.0f / 37);
    EXPECT_FLOAT_EQ(best->anchorMin().y, 0.0f);
    EXPECT_FLOAT_EQ(best->anchorMax().y, 1.0f);
    EXPECT_EQ(bestLabel->text, "27%");
    EXPECT_EQ(bar->attemptCount->text, "ATTEMPT: 2");
    EXPECT_EQ(bar->progressNumber->text, "0%");

    // A worse round keeps the better best.
    StartRound();
    // 3 / 37 is about 0.08, below the stored 0.27, so it must not replace it.
    for (int i = 0; i < 3; ++i) Swallow();
    GameEvents::EnterLevelComplete(GameEvents::FinishState::FAIL);
    EXPECT_FLOAT_EQ(level->bestScore(), 10.0f / 37);
}

TEST_F(UILevelProgressBarTest, AWinLeavesTheBestAtZeroWhicheverHearsTheLastSwallowFirst) {
    // With the bar first, its update comes before the win clears the best. With the hole first,
    // the win clears the best and the bar then hears the same swallow, and must not write its full
    // share back.
    for (const bool barFirst : {true, false}) {
        // Drops the listeners of the previous pass; otherwise the old hole would count each
        // swallow a second time and the old bar would still react.
        GameEvents::onConsumeBlock.Clear();
        GameEvents::onReset.Clear();
        Board(5);
        if (barFirst) MakeBar();
        MakeHole();
        if (!barFirst) MakeBar();
        // Starts from a best above zero, so the final 0 shows that the win cleared it and not that
        // it was never set.
        level->SetBestScore(0.5f);
        StartRound();
        for (int i = 0; i < 5; ++i) Swallow();
        EXPECT_EQ(GameEvents::state, GameEvents::State::COMPLETE);
        EXPECT_FLOAT_EQ(level->bestScore(), 0.0f) << (barFirst ? "bar before the hole" : "bar after the hole");
        // The fourth of five swallows already gives 4 / 4, so the label reads 99% whether or not
        // the bar acts on the last one.
        EXPECT_EQ(bar->progressNumber->text, "99%");
        GameEvents::EnterReset(false);
        EXPECT_FALSE(bar->bestProgressHandle->sceneObject()->activeSelf());
    }
}

}  // namespace
