// Hole skins and the shop: the buff texts, the unlock by play count and by money (a purchase
// the player cannot afford is refused and takes nothing), the selection and its buff on the
// round, the shop rows, and the saved state across a restart.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Screen.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/Currency.h"
#include "game/meta/HoleSkin.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UIHudTimer.h"
#include "game/screens/UISkinShopScreen.h"
#include "tests/game/GameSceneFixture.h"
#include "tests/support/TempFolder.h"

namespace {

// Every test but the text one loads scene 0 and then works on skins two ways: finished rounds are
// counted through HoleSkin's statics, and buying and selecting go through the click handlers of
// the shop rows. Skin finds the database's own object by type, and RowOf finds the row that shows
// it. The rows are used after the shop screen has been shown. Play counts, balances, purchases and
// the selection live outside the rows, so the tests read them back from HoleSkin and Currency
// after a click.
class HoleSkinTest : public GameSceneFixture {
protected:
    static HoleSkin* Skin(const char* type) { return HoleSkinDatabase::Get(type); }
    // Matches by address, so the skin must be the database's object and not a copy. The first
    // match over all lists wins, and null comes back when no row shows the skin.
    static UISkinShopListItem* RowOf(HoleSkin* skin) {
        for (UISkinShopList* list : engine::FindObjectsOfType<UISkinShopList>(true))
            for (const auto& row : list->list())
                if (row && row->skin() == skin) return row.Get();
        return nullptr;
    }
};

TEST(HoleSkinText, BuffsReadAsTheShopShowsThem) {
    HoleSkin skin;
    struct Case {
        HoleSkin::BuffType type;
        float value;
        const char* text;
    };
    for (const Case& c : {Case{HoleSkin::BuffType::SIZE, 10.0f, "+10% SIZE"}, Case{HoleSkin::BuffType::TIMER, 2.5f, "+2.5s TIMER"},
                          Case{HoleSkin::BuffType::SPEED, 0.05f, "+0.05 SPEED"}}) {
        skin.buffType = c.type;
        // All three fields get the same number, so buffType alone decides the unit: 2.5 as TIMER
        // reads "+2.5s TIMER".
        skin.sizePercent = skin.timerBuff = skin.speedBuff = c.value;
        EXPECT_EQ(skin.BuffToString(), c.text);
    }
    // A value that is none of the three kinds must give an empty text.
    skin.buffType = static_cast<HoleSkin::BuffType>(7);
    EXPECT_EQ(skin.BuffToString(), "");
}

TEST_F(HoleSkinTest, PlaysUnlockASkinMoneyBuysItAndTheBuffReachesTheRound) {
    LoadScene(0);
    ASSERT_GE(HoleSkinDatabase::instance()->list.size(), 7u);
    HoleSkin* lava = Skin("lava");  // 2 plays, then 60 money; +2.5 s
    ASSERT_TRUE(lava);
    EXPECT_FALSE(lava->isPurchaseable());
    HoleSkin* neon = Skin("neon");  // no plays needed: buyable at once
    EXPECT_TRUE(neon->isPurchaseable());
    // Neon can be bought already, so it is passed over as the next unlock.
    EXPECT_EQ(HoleSkin::nextUnlock(), lava);

    // The call returns the skin that this very round unlocked, or null: lava needs two plays, so
    // the first gives null and the second gives lava.
    EXPECT_EQ(HoleSkin::CountFinishedRound(), nullptr);
    EXPECT_EQ(HoleSkin::CountFinishedRound(), lava);
    EXPECT_TRUE(lava->isPurchaseable());
    EXPECT_NE(HoleSkin::nextUnlock(), lava);

    UISkinShopScreen::instance->Show();
    UISkinShopListItem* row = RowOf(lava);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->buyButton->sceneObject()->activeSelf());
    EXPECT_EQ(row->buffText->text, "+2.5s TIMER");

    CurrencyQuantity* money = Currency::playerMoney();
    ASSERT_TRUE(money);
    // One short of the price of 60, the closest balance that must still be refused.
    money->Set(59, false, true);
    EXPECT_FALSE(row->OnClickBuy());
    EXPECT_EQ(money->amount(), 59);
    EXPECT_FALSE(lava->isPurchased());

    // 100 - 60 leaves 40, so the price is taken exactly once.
    money->Set(100, false, true);
    EXPECT_TRUE(row->OnClickBuy());
    EXPECT_EQ(money->amount(), 40);
    EXPECT_TRUE(lava->isPurchased());
    EXPECT_FALSE(row->buyButton->sceneObject()->activeSelf());

    // Read just before the selection, so the difference is the skin's 2.5 s alone, whatever time
    // the level gives.
    const float before = UIHudTimer::instance->roundTime();
    row->OnClickItem();
    EXPECT_EQ(HoleSkin::selectedSkinType(), "lava");
    EXPECT_FLOAT_EQ(UIHudTimer::instance->roundTime(), before + 2.5f);
    // The player carries one child object per skin, and selecting must switch the new one on and
    // the old one off.
    EXPECT_TRUE(PlayerCharacter::localPlayer->transform()->Find("Skin Lava")->sceneObject()->activeSelf());
    EXPECT_FALSE(PlayerCharacter::localPlayer->transform()->Find("Skin Default")->sceneObject()->activeSelf());
}

TEST_F(HoleSkinTest, ALockedRowCountsItsPlaysAndCannotBeBoughtOrSelected) {
    LoadScene(0);
    HoleSkin* voidSkin = Skin("void");  // 10 plays
    // Seven of the ten plays are done, so the row must read 10 - 7 = 3.
    for (int i = 0; i < 7; ++i) HoleSkin::CountFinishedRound();
    UISkinShopScreen::instance->Show();
    UISkinShopListItem* row = RowOf(voidSkin);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->numPlaysText->text, "3 PLAYS");
    EXPECT_TRUE(row->numPlaysDisplay->activeSelf());
    // A large balance, so that a lack of gems cannot be what refuses the purchase.
    Currency::playerGems()->Set(1000, false, true);
    EXPECT_FALSE(row->OnClickBuy());
    EXPECT_EQ(Currency::playerGems()->amount(), 1000);
    // Clicking a row whose skin is not owned must leave the selection where it was.
    row->OnClickItem();
    EXPECT_EQ(HoleSkin::selectedSkinType(), "default");
}

TEST_F(HoleSkinTest, EveryRowsBuyButtonLiesOnTheScreenClearOfItsNeighbours) {
    // Once every skin is on sale every row but the free one shows its buy button: each must lie whole on the
    // screen and apart from the others of its list, or a tap on one lands on its neighbour.
    LoadScene(0);
    for (int i = 0; i < 10; ++i) HoleSkin::CountFinishedRound();
    UISkinShopScreen::instance->Show();
    Frames(1);
    const engine::Rect screen(0.0f, 0.0f, static_cast<float>(engine::Screen::width()),
                              static_cast<float>(engine::Screen::height()));
    for (UISkinShopList* list : engine::FindObjectsOfType<UISkinShopList>(true)) {
        // Starts empty for each list, so a button is compared only with earlier ones of its own
        // list; buttons of different lists may share a place.
        std::vector<std::pair<std::string, engine::Rect>> buttons;
        for (const auto& row : list->list()) {
            ASSERT_TRUE(row && row->skin() && row->buyButton);
            if (row->skin()->isUnlockedByDefault) continue;
            ASSERT_TRUE(row->buyButton->sceneObject()->activeSelf()) << row->skin()->type;
            const engine::Rect r = static_cast<engine::RectTransform*>(row->buyButton->transform())->worldRect();
            // The far corner is pulled in by one unit, so a button ending exactly on the screen's
            // edge still counts as inside.
            EXPECT_TRUE(screen.Contains(r.min()) && screen.Contains(r.max() - engine::Vector2(1.0f, 1.0f))) << row->skin()->type;
            for (const auto& [other, rect] : buttons) EXPECT_FALSE(r.Overlaps(rect)) << row->skin()->type << " over " << other;
            buttons.emplace_back(row->skin()->type, r);
        }
        // With fewer than two buttons the overlap check would have compared nothing.
        EXPECT_GE(buttons.size(), 2u) << list->sceneObject()->name;
    }
}

TEST_F(HoleSkinTest, TheShopKeepsPurchasesAndTheSelectionAcrossARestart) {
    const engine::testing::TempFolder folder("hole-skin-restart");
    const std::filesystem::path file = folder / "preferences.db";
    {
        // The file store becomes current before the scene loads, so what the shop stores from then
        // on goes to the file.
        auto store = engine::PreferenceStore::Open(file);
        ASSERT_TRUE(store.ok());
        engine::PreferenceStore::SetCurrent(std::move(store.value()));
    }
    LoadScene(0);
    Currency::playerGems()->Set(5, false, true);
    HoleSkin* neon = Skin("neon");
    UISkinShopScreen::instance->Show();
    ASSERT_TRUE(RowOf(neon)->OnClickBuy());
    RowOf(neon)->OnClickItem();
    // The file is opened a second time while the first store is still current, so the changes must
    // be written out before that.
    engine::PreferenceStore::Current().Save();

    auto reopened = engine::PreferenceStore::Open(file);
    ASSERT_TRUE(reopened.ok());
    engine::PreferenceStore::SetCurrent(std::move(reopened.value()));
    // The process itself does not restart, so the selection has to be read again from the reopened
    // store; a value left in memory would prove nothing.
    HoleSkin::ReloadSelection();
    EXPECT_TRUE(neon->isPurchased());
    EXPECT_EQ(HoleSkin::selectedSkin(), neon);
    EXPECT_FALSE(Skin("lava")->isPurchased());
    // The file store closes before its folder goes.
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
}

}  // namespace
