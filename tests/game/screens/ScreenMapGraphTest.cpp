// The level map and the level-select view: nodes for played and next levels and the infinity
// node, the bar, the unlock animation after a win ending in the menu, and the drag-and-snap
// camera's rules.

#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/core/GameEvents.h"
#include "game/content/LevelDatabase.h"
#include "game/screens/ScreenLevelProgress.h"
#include "game/screens/ScreenMapGraph.h"
#include "tests/game/GameSceneFixture.h"

namespace {

// Opens the level map and the level-select view on the real game scene at several levels and
// checks what they build and how they hold back the round. Nodes and Infinity read the map's
// spawned chain from the scene each time, so they are to be called after Show. The state in
// GameEvents links the screens to the round: gameplay is refused while one is open, and the unlock
// animation leads from COMPLETE back to MENU.
class ScreenMapGraphTest : public GameSceneFixture {
protected:
    static std::vector<MapLevelNode*> Nodes() {
        std::vector<MapLevelNode*> nodes;
        engine::Transform* chain = ScreenMapGraph::instance->spawnParent.Get();
        // Walks the chain in child order, which is the level order the tests index by. Nodes
        // already marked for destruction can still hang in the chain after a rebuild and would be
        // counted twice, so they are left out.
        for (std::size_t i = 0; i < chain->childCount(); ++i)
            if (auto* node = chain->GetChild(i)->sceneObject()->GetComponent<MapLevelNode>(); node && !node->sceneObject()->isDestroying())
                nodes.push_back(node);
        return nodes;
    }
    static InfinityMapNode* Infinity() {
        engine::Transform* chain = ScreenMapGraph::instance->spawnParent.Get();
        // The end node shares the chain with the level nodes and is told apart by its component.
        // Null means that there is none.
        for (std::size_t i = 0; i < chain->childCount(); ++i)
            if (auto* end = chain->GetChild(i)->sceneObject()->GetComponent<InfinityMapNode>(); end && !end->sceneObject()->isDestroying())
                return end;
        return nullptr;
    }
};

TEST_F(ScreenMapGraphTest, OnTheFirstLevelTheBarIsEmptyAndOnlyTheNextLevelsShow) {
    LoadScene(0);
    ScreenMapGraph* map = ScreenMapGraph::instance.Get();
    ASSERT_TRUE(map);
    map->Show();
    const int n = LevelDatabase::instance()->GetSetCount();
    std::vector<MapLevelNode*> nodes = Nodes();
    ASSERT_EQ(static_cast<int>(nodes.size()), n);
    EXPECT_EQ(nodes[0]->levelNumber->text, "1");
    EXPECT_TRUE(nodes[0]->hiddenFoodImage->activeSelf());
    EXPECT_EQ(map->currentLVLNode.Get(), nodes[0]);
    // The tag marks levels already passed: none at level 0, and one after a single advance in the
    // unlock test.
    EXPECT_TRUE(engine::FindObjectsWithTag("LevelNode").empty());
    EXPECT_FLOAT_EQ(map->progressFG->fillAmount(), 0.0f);
    // The chain is shifted by one node step from its starting height even on the first level.
    EXPECT_FLOAT_EQ(map->spawnParent->localPosition().y, map->absoStartPosY + ScreenMapGraph::kNodeStep);
    ASSERT_TRUE(Infinity());
    EXPECT_FALSE(Infinity()->connected->activeSelf());
    // While the map is up a round cannot start.
    GameEvents::EnterGameplay();
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
}

TEST_F(ScreenMapGraphTest, PastTheLastLevelEveryNodeIsCompleteAndTheEndNodeConnected) {
    const int last = 4;
    LoadScene(last);
    ScreenMapGraph* map = ScreenMapGraph::instance.Get();
    map->Show();
    std::vector<MapLevelNode*> nodes = Nodes();
    ASSERT_FALSE(nodes.empty());
    for (MapLevelNode* node : nodes) {
        // Relies on the node's child order: the coloured image must be the second child.
        EXPECT_EQ(node->transform()->GetChild(1)->sceneObject()->GetComponent<engine::UIImage>()->color, map->completeLevelColor);
    }
    // The last node is left out of this check. Writing i + 1 < size avoids the unsigned wrap that
    // size - 1 would have on an empty list.
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) EXPECT_TRUE(nodes[i]->completedFoodTab->activeSelf());
    EXPECT_TRUE(Infinity()->connected->activeSelf());
    EXPECT_TRUE(Infinity()->activeSpinner->activeSelf());
    EXPECT_FLOAT_EQ(map->progressFG->fillAmount(), 1.0f);
}

TEST_F(ScreenMapGraphTest, TheUnlockAnimationFillsOneStepAndReturnsToTheMenu) {
    LoadScene(0);
    GameEvents::EnterGameplay();
    Frames(1);
    GameEvents::EnterLevelComplete(GameEvents::FinishState::WIN);
    // The level has to advance before the animation is asked for, so that there is a newly opened
    // level to move to.
    LevelDatabase::AdvanceCurrentLevel();
    ScreenMapGraph* map = ScreenMapGraph::instance.Get();
    map->PlayLevelUnlockedAnimation();
    EXPECT_EQ(engine::FindObjectsWithTag("LevelNode").size(), 1u);
    // The bar starts from the old level's fill, 0, and has to climb to barOffset, the share of one
    // step.
    EXPECT_NEAR(map->progressFG->fillAmount(), 0.0f, 1e-6f);
    Frames(60 * 2);
    EXPECT_NEAR(map->progressFG->fillAmount(), map->barOffset, 1e-6f);
    // The bar is full for this step, but the round's state has not moved yet; the return to the
    // menu comes in the second stretch of frames.
    EXPECT_EQ(GameEvents::state, GameEvents::State::COMPLETE);
    Frames(60 * 2);
    EXPECT_TRUE(map->unlockFinished);
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
    EXPECT_FALSE(map->ProgressionScreenActive());
}

TEST_F(ScreenMapGraphTest, TheLevelSelectCameraSnapsToTheNearestWorldAndShowsLockedOnes) {
    LoadScene(3);
    ScreenLevelProgress* view = ScreenLevelProgress::instance.Get();
    ASSERT_TRUE(view);
    view->OnClickShowLevels();
    EXPECT_TRUE(view->IsProgressionScreenActive());
    // As with the map, an attempt to start a round while this view is open must leave the state at
    // MENU.
    GameEvents::EnterGameplay();
    EXPECT_EQ(GameEvents::state, GameEvents::State::MENU);
    LevelSelectionCamScroll* camera = engine::FindObjectOfType<LevelSelectionCamScroll>(true);
    ASSERT_TRUE(camera && camera->isPositionSet);
    EXPECT_EQ(camera->targetMarker.foodType, LevelDatabase::currentLevel()->foodType);

    // Exactly between the first two worlds: the earlier one in the list.
    const float between = 0.5f * (camera->cameraMakers[0].zPos + camera->cameraMakers[1].zPos);
    camera->SetCameraZ(between);
    // Both markers are equally far away, so only the order of the list can decide. With markers at
    // 0 and 10, the camera would stand at 5.
    EXPECT_EQ(camera->FindNearestMarker().WorldName, camera->cameraMakers[0].WorldName);

    // A world that opens at level index 5 while the player is at 3.
    camera->targetMarker = camera->cameraMakers[4];
    camera->targetMarker.startLevelIndex = 5;
    // Level 3 is below 5, so the lock must show. The text gives the index as it stands, without
    // adding one.
    camera->SetShaded();
    EXPECT_TRUE(camera->lockedUI->activeSelf());
    EXPECT_EQ(camera->unlockAtText->text, "unlocked at level 5");
    view->Close();
    EXPECT_FALSE(view->IsProgressionScreenActive());
}

}  // namespace
