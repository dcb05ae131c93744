// A round on the game's own scene and levels, through real physics: the thumb steers the hole
// over the board; objects that fit the opening fall through the floor into the hole's trigger,
// are consumed once each, pay their size group, and grow the hole every tenth of the level;
// objects too big for the opening stay on the floor; the last one wins the round.

#include <gtest/gtest.h>

#include <map>

#include "engine/scene/SceneObject.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UIHoleSizeProgress.h"
#include "tests/game/GameSceneFixture.h"

namespace {

class GameRoundTest : public GameSceneFixture {};

TEST_F(GameRoundTest, SteeringOverTheFirstLevelSwallowsEveryObjectAndWins) {
    LoadScene(0);
    // A longer round than the first level's 30 s, so the test does not depend on the thumb's
    // speed: the time upgrade at its last level gives 55 s.
    GameManager::instance()->timeUpgrade->SetLevel(5);
    const GenericObjectGroup& group = *GameManager::currentObjectGroupInstance;
    const int total = group.totalNumObjects();
    ASSERT_EQ(total, 38);
    const int perStep = total / UIHoleSizeProgress::maxLevel + 1;

    std::map<engine::SceneObject*, int> consumed;
    double expectedMoney = 0.0;
    int tooBig = 0;
    int growthMismatches = 0;
    std::vector<GameEvents::FinishState> finishes;
    const engine::Subscription finished =
        GameEvents::onLevelComplete.Add([&](GameEvents::FinishState f) { finishes.push_back(f); });
    const engine::Subscription swallowed = GameEvents::onConsumeBlock.Add([&](engine::SceneObject* block) {
        auto* object = block->GetComponent<GenericObject>();
        ++consumed[block];
        if (auto* data = block->GetComponent<GenericObjectData>()) expectedMoney += data->group;
        // The floor lets a body through only while its footprint fits the opening.
        if (HorizontalExtent(object) > OpeningRadius() + 1e-3f) ++tooBig;

        const int swallowed = static_cast<int>(consumed.size()) - 1;
        if (UIHoleSizeProgress::level != (swallowed + 1) / perStep) ++growthMismatches;
    });

    int frames = 0;
    while (GameEvents::state != GameEvents::State::COMPLETE && frames < 60 * 60) {
        SteerFrame();
        ++frames;
        if (frames == 1) {
            EXPECT_EQ(GameEvents::state, GameEvents::State::PLAYING);
        }
    }
    GameEvents::onLevelComplete.Remove(finished);
    GameEvents::onConsumeBlock.Remove(swallowed);
    ASSERT_EQ(GameEvents::state, GameEvents::State::COMPLETE) << consumed.size() << " of " << total << " swallowed";
    ASSERT_EQ(finishes, std::vector<GameEvents::FinishState>{GameEvents::FinishState::WIN});
    EXPECT_EQ(static_cast<int>(consumed.size()), total);
    for (const auto& [block, times] : consumed) EXPECT_EQ(times, 1) << block->name;
    EXPECT_EQ(PlayerCharacter::numPiecesCollected, total);
    EXPECT_DOUBLE_EQ(PlayerCharacter::moneyCollected, expectedMoney);
    EXPECT_EQ(tooBig, 0);
    EXPECT_EQ(growthMismatches, 0);
    EXPECT_EQ(UIHoleSizeProgress::level, total / perStep);
    // The end scene shows every swallowed object in its pile, the last one included.
    EXPECT_EQ(group.numCollectedObjects(), total);
}

}  // namespace
