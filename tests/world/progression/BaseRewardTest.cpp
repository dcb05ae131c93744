// Rewards: their text, the size tables, instant delivery of each kind (and what it refuses),
// the reward view, and the quest-reward screen's show and collect.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/Culture.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/ResourceDatabase.h"
#include "tests/framework/ui/ScreenFixture.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/CharacterCosmetics.h"
#include "world/progression/BaseReward.h"
#include "world/progression/UIQuestRewardScreen.h"
#include "world/progression/UIReward.h"

namespace worldtest {
namespace {

using Tavik::Core::BasePlayerCharacter;
using Size = BaseReward::Size;

// The game's table: money 1, 10, 100; gems 1, 5, 10; other currencies 0; resources 1, 10,
// 100; -1 for a size outside the three.
struct TableReward : BaseReward {
    // The kind is tested before the size, so "energy" with any size gives 0, while "money" with a
    // size outside the table gives -1. Callers can thus tell a currency without rewards from a
    // size that has no entry.
    double GetCurrencyRewardAmount(const CurrencyReference& kind, Size size) override {
        const int index = static_cast<int>(size);
        if (kind.type != "money" && kind.type != "gems") return 0;
        // This must stay ahead of the lookups: a size cast from 7 would otherwise read past the
        // end of the three-element arrays.
        if (index < 0 || index > 2) return -1;
        static const double money[] = {1, 10, 100};
        static const double gems[] = {1, 5, 10};
        return kind.type == "money" ? money[index] : gems[index];
    }
    // The reference is ignored, so wood and any other resource share one table; NORMAL is index 1
    // and gives 10.
    double GetResourceRewardAmount(const ResourceReference&, Size size) override {
        const int index = static_cast<int>(size);
        if (index < 0 || index > 2) return -1;
        static const double table[] = {1, 10, 100};
        return table[index];
    }
};

// Registers the currencies, the resource and the cosmetic that the rewards name by type, then
// makes one player who can receive them. The databases are handed plain pointers, so the
// unique_ptr members must keep the entries alive while a test runs.
class BaseRewardTest : public CharacterFixture {
protected:
    BaseRewardTest() {
        // The money currency comes from the base fixture; the plural name set here is the text the
        // reward view is later expected to show.
        money->symbol = "$";
        money->pluralName = "Dollars";
        gems = std::make_unique<Currency>();
        gems->type = "gems";
        Tavik::Components::CurrencyDatabase::instance()->list.emplace_back(gems.get());
        auto* resources = engine::SceneObject::Create("ResourceDatabase")
                              ->AddComponent<Tavik::Components::ResourceDatabase>();
        wood = std::make_unique<Resource>();
        wood->type = "wood";
        wood->name = "Wood";
        resources->list.emplace_back(wood.get());
        auto* cosmeticsDb = engine::SceneObject::Create("CosmeticDatabase")
                                ->AddComponent<Tavik::Components::CosmeticItemDatabase>();
        hat = std::make_unique<CosmeticItem>();
        hat->type = "hat";
        hat->name = "Top Hat";
        cosmeticsDb->list.emplace_back(hat.get());

        engine::SceneObject* object = engine::SceneObject::Create("hole");
        hatObject = engine::SceneObject::Create("Hat", object->transform());
        // The hat starts switched off, so finding it active later proves that the delivery turned
        // it on.
        hatObject->SetActive(false);
        // The player goes on the object that already carries the hat as a child, and the callback
        // ties the "hat" reference to that child. The name "hole" reappears in the preference key
        // "hole.saveData", so changing one means changing the other.
        player = Make<BasePlayerCharacter>(
            "hole",
            [&](BasePlayerCharacter& p) {
                p.cosmetics = object->AddComponent<CharacterCosmetics>();
                CharacterCosmetics::Cosmetic slot;
                slot.cosmetic = CosmeticItemReference("hat");
                slot.objects.emplace_back(hatObject);
                p.cosmetics->cosmetics.push_back(slot);
            },
            object);
    }
    // Reads through the player, so it cannot be used once a test has destroyed that object; the
    // same holds for Wood().
    double Money() const { return player->currencies->Get("money")->amount(); }
    double Wood() const { return player->resourceInventory->GetAmount(ResourceReference("wood")); }

    std::unique_ptr<Currency> gems;
    std::unique_ptr<Resource> wood;
    std::unique_ptr<CosmeticItem> hat;
    engine::SceneObject* hatObject = nullptr;
    BasePlayerCharacter* player = nullptr;
};

TEST_F(BaseRewardTest, TheTextOfEachKindInTheCurrentCulture) {
    TableReward reward;
    reward.MakeResourceReward(ResourceReference("wood"), 2.5f);
    // 2.5 has a fractional part, which makes the decimal separator visible: a point here, a comma
    // under the German culture below.
    EXPECT_EQ(reward.asString(), "2.5 x Wood");
    {
        // The culture applies only inside this block, so the checks after it run in the earlier
        // one again.
        engine::ScopedCulture german(*engine::Culture::Find("de-DE"));
        EXPECT_EQ(reward.asString(), "2,5 x Wood");
    }
    reward.MakeCurrencyReward(CurrencyReference("money"), 1500.0);
    EXPECT_EQ(reward.asString(), CurrencyReference("money").Format(1500));
    reward.MakeCosmeticReward(CosmeticItemReference("hat"));
    EXPECT_EQ(reward.asString(), "Top Hat");
    // Only the type changes and the hat reference stays set, so the empty text shows that the type
    // alone decides what is written.
    reward.type = BaseReward::Type::NONE;
    EXPECT_EQ(reward.asString(), "");
}

TEST_F(BaseRewardTest, SizesComeFromTheTableAndASizeOutsideItGivesNothing) {
    engine::LogCapture log;
    struct Case {
        const char* currency;
        Size size;
        double amount;
    };
    const Case cases[] = {{"money", Size::LARGE, 100},
                          {"money", Size::SMALL, 1},
                          {"gems", Size::NORMAL, 5},
                          {"energy", Size::LARGE, 0},
                          {"money", static_cast<Size>(7), 0}};  // the table says -1
    // Each case gets a fresh reward, so an amount of 0 cannot be hidden or faked by the case
    // before it.
    for (const Case& c : cases) {
        TableReward reward;
        reward.MakeCurrencyReward(CurrencyReference(c.currency), c.size);
        EXPECT_EQ(reward.type, BaseReward::Type::CURRENCY);
        EXPECT_EQ(reward.amount, c.amount) << c.currency << " " << static_cast<int>(c.size);
    }
    // Three cases use money, but only size 7 gets -1 from the table. That answer becomes amount 0
    // with one warning, while the valid sizes stay quiet.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "no amount of \"money\""), 1);
    TableReward resource;
    resource.MakeResourceReward(ResourceReference("wood"), Size::NORMAL);
    EXPECT_EQ(resource.type, BaseReward::Type::RESOURCES);
    EXPECT_EQ(resource.amount, 10);
}

TEST_F(BaseRewardTest, InstantDeliveryOfEachKindGoesToTheLocalPlayerByDefault) {
    TableReward reward;
    reward.MakeCurrencyReward(CurrencyReference("money"), Size::LARGE);
    reward.GiveInstant();
    EXPECT_EQ(Money(), 100);

    reward.MakeResourceReward(ResourceReference("wood"), 2.5f);
    // Here the receiver is passed explicitly; the calls without an argument must find the same
    // player by themselves.
    reward.GiveInstant(player);
    EXPECT_EQ(Wood(), 2);  // the fraction is dropped

    reward.MakeCosmeticReward(CosmeticItemReference("hat"));
    // Clearing the key first means the text found afterwards was written by this delivery and not
    // by an earlier save.
    Prefs().DeleteKey("hole.saveData");
    reward.GiveInstant();
    EXPECT_TRUE(hatObject->activeSelf());
    // Searching for the fragment instead of comparing the whole text leaves the rest of the
    // player's save free to change.
    EXPECT_NE(Prefs().GetString("hole.saveData").find(R"({"cosmetic":"hat","isActive":true})"),
              std::string::npos);

    reward.type = BaseReward::Type::NONE;
    reward.GiveInstant();  // nothing
    EXPECT_EQ(Money(), 100);
}

TEST_F(BaseRewardTest, DeliveryRefusesWhatAnInventoryCannotTake) {
    engine::LogCapture log;
    TableReward reward;
    // A plain number bypasses the size table, so the negative amount reaches the delivery, which
    // must refuse it with a warning and leave the balance at 0.
    reward.MakeCurrencyReward(CurrencyReference("money"), -1.0);
    reward.GiveInstant();
    EXPECT_EQ(Money(), 0);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "negative amount"), 1);

    reward.MakeCurrencyReward(CurrencyReference("coins"), 5.0);  // a currency the player lacks
    reward.GiveInstant();

    // Beyond the 32-bit range: clamped, not undefined.
    reward.MakeResourceReward(ResourceReference("wood"), Size::SMALL);
    // Overwrites the 1 that SMALL gave. 1e12 is far above the largest 32-bit value, 2147483647,
    // which is what the inventory then holds.
    reward.amount = 1e12;
    reward.GiveInstant();
    EXPECT_EQ(Wood(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(BaseReward::WholeAmount(std::numeric_limits<double>::quiet_NaN()), 0);
    // Truncation goes toward zero: rounding down would give -4 instead of -3.
    EXPECT_EQ(BaseReward::WholeAmount(-3.9), -3);
}

TEST_F(BaseRewardTest, WithoutAReceiverOrAPlayerNothingIsGiven) {
    // From here on the player member points at a destroyed object, so the test looks only at
    // localPlayer and leaves Money() and Wood() alone.
    engine::DestroyImmediate(player->sceneObject());
    TableReward reward;
    reward.MakeCurrencyReward(CurrencyReference("money"), 10.0);
    reward.GiveInstant();  // no local player: nothing, no crash
    EXPECT_FALSE(BasePlayerCharacter::localPlayer);
}

TEST_F(BaseRewardTest, TheViewShowsIconKindAndAmountOfEachKind) {
    engine::SceneObject* object = engine::SceneObject::Create("RewardView");
    // One view is refreshed with one kind after another, so text left over from the previous kind
    // would show up in the checks.
    auto* view = object->AddComponent<UIReward>();
    view->lootIcon = object->AddComponent<engine::UIImage>();
    view->lootType = engine::SceneObject::Create("Type", object->transform())->AddComponent<engine::UIText>();
    view->lootAmount =
        engine::SceneObject::Create("Amount", object->transform())->AddComponent<engine::UIText>();

    TableReward reward;
    reward.MakeCurrencyReward(CurrencyReference("money"), 250.0);
    view->Refresh(reward);
    EXPECT_EQ(view->lootType->text, "Dollars");
    EXPECT_EQ(view->lootAmount->text, CurrencyReference("money").Format(250));
    reward.MakeResourceReward(ResourceReference("wood"), 1500.0f);
    view->Refresh(reward);
    EXPECT_EQ(view->lootType->text, "Wood");
    // 1500 is 1.5 thousand, which rounds to 2 when no decimals are shown.
    EXPECT_EQ(view->lootAmount->text, "2k");  // no decimal places
    reward.MakeCosmeticReward(CosmeticItemReference("hat"));
    view->Refresh(reward);
    EXPECT_EQ(view->lootType->text, "Top Hat");
    // A cosmetic has no amount, so the "2k" of the wood reward must be cleared and not merely left
    // alone.
    EXPECT_EQ(view->lootAmount->text, "");
    reward.type = BaseReward::Type::NONE;
    view->Refresh(reward);
    EXPECT_EQ(view->lootType->text, "Top Hat");  // unchanged
}

TEST_F(BaseRewardTest, TheQuestRewardScreenSkipsNothingRewardsAndGivesOnCollect) {
    auto screenController = framework_testing::ScreenController();
    engine::SceneObject* object = engine::SceneObject::Create("QuestReward");
    // The object stays inactive while its parts are wired, so the screen starts up with its panel
    // and display in place; the instance is checked right after activation.
    object->SetActive(false);
    object->AddComponent<engine::Animator>()->runtimeAnimatorController = screenController.get();
    auto* screen = object->AddComponent<UIQuestRewardScreen>();
    screen->panel = engine::SceneObject::Create("Panel", object->transform());
    // The button is assigned to no member of the screen, so the checks on interactable also show
    // that the screen finds it by itself.
    auto* button =
        engine::SceneObject::Create("Collect", screen->panel->transform())->AddComponent<engine::UIButton>();
    screen->rewardDisplay = object->AddComponent<UIReward>();
    object->SetActive(true);
    EXPECT_EQ(UIQuestRewardScreen::instance.Get(), screen);

    std::vector<std::string> journal;
    auto nothing = std::make_shared<TableReward>();
    nothing->type = BaseReward::Type::NONE;
    // A reward of type NONE runs the completion at once and leaves the screen hidden, so a caller
    // waiting for the collect step is not held up.
    screen->Show(nothing, [&] { journal.push_back("collected nothing"); });
    EXPECT_EQ(journal, (std::vector<std::string>{"collected nothing"}));
    EXPECT_FALSE(screen->isVisible());

    auto gold = std::make_shared<TableReward>();
    gold->MakeCurrencyReward(CurrencyReference("money"), Size::NORMAL);
    // The balance is read when the completion runs, not when it is created. It starts at 0 and
    // NORMAL money is 10, so "collected with 0" would mean the callback ran before the delivery.
    screen->Show(gold,
                 [&] { journal.push_back("collected with " + std::to_string(static_cast<int>(Money()))); });
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(button->interactable);
    screen->OnClickCollect();
    EXPECT_FALSE(button->interactable);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(journal.back(), "collected with 10");  // given before the completion runs
}

}  // namespace
}  // namespace worldtest
