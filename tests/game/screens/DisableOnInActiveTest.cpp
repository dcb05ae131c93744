// DisableOnInActive on the menu's upgrade buttons: the "<name> LVL. n" label follows the item's
// level, and the arrows show while the next level can be bought with money or through the
// button's video, and hide when neither is on offer.

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "framework/data/Upgrade.h"
#include "game/core/GameManager.h"
#include "game/screens/DisableOnInActive.h"
#include "tests/game/GameSceneFixture.h"

namespace {

// Loads the real menu scene, finds an upgrade button's label by its prefix and changes the two
// things it depends on, the upgrade's level and the player's money. Frames are run where the label
// should update itself; for the video offer the test switches the object by hand and asks the
// label directly.
class DisableOnInActiveTest : public GameSceneFixture {
protected:
    DisableOnInActive* Find(const std::string& prefix) {
        // Inactive objects are searched too, so a button that is not on show is still found. Null
        // means that no label has the prefix.
        for (DisableOnInActive* label : engine::FindObjectsOfType<DisableOnInActive>(true))
            if (label->upgradeButtonPrefix == prefix) return label;
        return nullptr;
    }
    static bool ArrowsShown(const DisableOnInActive* label) {
        for (const auto& arrow : label->arrows)
            if (!arrow || !arrow->enabled()) return false;
        // An empty list counts as not shown; otherwise a label without arrows would pass as
        // showing them.
        return !label->arrows.empty();
    }
};

TEST_F(DisableOnInActiveTest, TheLabelFollowsTheLevelAndTheArrowsTheOffer) {
    LoadScene(1);
    DisableOnInActive* speed = Find("SPEED");
    ASSERT_NE(speed, nullptr);
    ASSERT_TRUE(speed->self);
    EXPECT_EQ(speed->adVariant.type, "upgrade");
    EXPECT_NE(Find("TIME"), nullptr);
    EXPECT_NE(Find("SIZE"), nullptr);
    Upgrade* upgrade = GameManager::instance()->speedUpgrade.Get();
    ASSERT_NE(upgrade, nullptr);

    Frames(1);
    ASSERT_TRUE(speed->sceneObject()->activeInHierarchy()) << "the second level's menu offers upgrades";
    EXPECT_EQ(speed->self->purchasable(), static_cast<IPurchasable*>(upgrade));
    // The label shows one more than the stored level, so level 0 reads 1 and level 2 reads 3.
    EXPECT_EQ(speed->upgradeButtonText->text, "SPEED LVL. " + std::to_string(upgrade->currentLevel() + 1));
    upgrade->SetLevel(2);
    Frames(1);
    EXPECT_EQ(speed->upgradeButtonText->text, "SPEED LVL. 3");

    Currency::playerMoney()->Set(1e6);
    Frames(2);
    EXPECT_FALSE(speed->ShouldHideArrow());
    EXPECT_TRUE(ArrowsShown(speed)) << "affordable";

    // With no money, the video alone decides whether the arrows stay.
    Currency::playerMoney()->Set(0);
    engine::SceneObject* video = speed->self->rvSetup.baseObject.Get();
    ASSERT_NE(video, nullptr);
    video->SetActive(false);
    EXPECT_TRUE(speed->ShouldHideArrow()) << "short of money and no video";
    // Called directly instead of running a frame, so the label reads the video's state exactly as
    // set above.
    speed->OnLateFrame();
    EXPECT_FALSE(speed->arrows.front()->enabled());
    video->SetActive(true);
    EXPECT_FALSE(speed->ShouldHideArrow()) << "short of money, but the video is offered";
}

}  // namespace
