// Currencies: amounts written with a symbol, decimal places and thousands suffixes in the
// current culture; names by amount; the on-screen label that counts toward a new amount.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/text/Culture.h"
#include "engine/ui/UIText.h"
#include "framework/data/CurrencyUtil.h"
#include "framework/ui/UICurrencyDisplay.h"
#include "tests/framework/data/InventoryFixture.h"

namespace Tavik::Core::testing {
namespace {

// One amount with its expected text in two cultures. The cultures differ in the decimal separator,
// while suffix and symbol stay the same.
struct FormatCase {
    double value;
    double places;
    const char* symbol;
    const char* invariant;
    const char* german;  // comma decimal separator
};

// The value is divided by its thousands step, rounded to the given places, and stripped of
// trailing zeros: 1500 becomes 1.5 and prints as "1.5k", not "1.50k". The step is chosen first,
// which is why 999.996 ends as "1000" and not "1k".
const FormatCase kFormats[] = {
    {999, 2, "$", "$999", "$999"},
    {1000, 2, "$", "$1k", "$1k"},
    {1500, 2, "$", "$1.5k", "$1,5k"},
    {123456, 2, "$", "$123.46k", "$123,46k"},
    {1000000, 2, "$", "$1M", "$1M"},
    {999.996, 2, "$", "$1000", "$1000"},  // below 1000 before rounding: no suffix
    {-500, 2, "$", "$-500", "$-500"},
    {1250, 1, "", "1.2k", "1,2k"},  // the half goes to the even neighbour
    {1350, 1, "", "1.4k", "1,4k"},
    {2.5, 0, "", "2", "2"},
    {1e64, 0, "", "10000Nod", "10000Nod"},  // nothing beyond the last suffix
    {2.5e9, 2, "", "2.5B", "2,5B"},
};

TEST(CurrencyUtilTest, FormatsInEveryCulture) {
    for (const char* cultureName : {"", "de-DE"}) {
        const engine::Culture* found = *cultureName ? engine::Culture::Find(cultureName) : &engine::Culture::Invariant();
        ASSERT_NE(found, nullptr);
        // Format takes no culture argument and reads the current one, so the culture has to be set
        // before the cases run.
        engine::ScopedCulture culture(*found);
        for (const FormatCase& c : kFormats) {
            SCOPED_TRACE(std::string(cultureName) + " " + c.invariant);
            EXPECT_EQ(CurrencyUtil::Format(c.value, c.places, c.symbol), *cultureName ? c.german : c.invariant);
        }
    }
}

TEST(CurrencyUtilTest, FormatNumberDropsItsSuffixWhenAThousandsSuffixApplies) {
    engine::ScopedCulture culture(*engine::Culture::Find("de-DE"));
    // 2500 is shown as 2.5 thousands, and "k" takes the place of " pts". The prefix stays in both
    // cases.
    EXPECT_EQ(CurrencyUtil::FormatNumber(2500, 1, "+", " pts"), "+2,5k");
    EXPECT_EQ(CurrencyUtil::FormatNumber(25, 1, "+", " pts"), "+25 pts");
    EXPECT_EQ(CurrencyUtil::GetSuffix(999), "");
    EXPECT_EQ(CurrencyUtil::GetSuffix(2e6), "M");
    EXPECT_EQ(CurrencyUtil::GetSuffixMultiplier("M"), 1e6);
    EXPECT_EQ(CurrencyUtil::GetSuffixMultiplier("Nod"), 1e60);
    // An unknown suffix gives 1, so multiplying by the result leaves a number as it is.
    EXPECT_EQ(CurrencyUtil::GetSuffixMultiplier("x"), 1);
}

using CurrencyTest = InventoryFixture;

TEST_F(CurrencyTest, ReferencesFormatAndNameThroughTheirCurrency) {
    CurrencyReference money("money");
    // The fixture sets no symbol or decimal places on its currencies, so this text comes from the
    // defaults of Currency.
    EXPECT_EQ(money.Format(123456), "$123.46k");
    EXPECT_EQ(money.data()->example(), "$123.46k Dollars");
    EXPECT_EQ(money.FormatName(1), "Dollar");
    EXPECT_EQ(money.FormatName(0), "Dollar");
    // The plural starts above 1, not at 2: 1.5 takes it, while 0 keeps the singular.
    EXPECT_EQ(money.FormatName(1.5), "Dollars");
    CurrencyReference unset("");
    EXPECT_EQ(unset.data(), nullptr);
    EXPECT_EQ(unset.type, "NONE");
    // No local player yet: the player's entries read as none instead of failing.
    EXPECT_EQ(Currency::playerMoney(), nullptr);
    EXPECT_EQ(money.onLocalPlayer(), nullptr);
}

TEST_F(CurrencyTest, CountingLabelClimbsWhenAddingAndDropsAtOnceWhenSpending) {
    TestCharacter* hero = MakeCharacter();
    hero->currencies->AddAmount(CurrencyReference("money"), 100);
    engine::SceneObject* labelObject = engine::SceneObject::Create("Label");
    // The object stays inactive until the display has its currency, owner and behaviour, so its
    // first update already finds them set.
    labelObject->SetActive(false);
    engine::UIText* label = labelObject->AddComponent<engine::UIText>();
    auto* display = labelObject->AddComponent<UICurrencyDisplay>();
    display->currency = CurrencyReference("money");
    display->useLocalPlayer = false;
    display->owner = hero->currencies;
    display->numberBehaviour = UICurrencyDisplay::NumberBehaviour::COUNT_WHEN_ADDING;
    labelObject->SetActive(true);
    Frames(1);
    // The 100 was added before the label existed and is shown in full after one frame. Counting
    // applies to later increases.
    EXPECT_EQ(label->text, "$100");

    hero->currencies->AddAmount(CurrencyReference("money"), 100);
    // One step of 0.1 seconds has to leave the number strictly between the old and the new amount,
    // which proves that it counts and does not jump.
    Frames(1, 0.1f);
    const double afterOne = display->displayMoney;
    EXPECT_GT(afterOne, 100);
    EXPECT_LT(afterOne, 200);
    // Six more seconds are ample for the count to arrive, and the label has to stop exactly at
    // 200.
    Frames(60, 0.1f);
    EXPECT_EQ(label->text, "$200");

    // 200 less 150 is 50, and a single frame is enough to show it, since this behaviour counts
    // upward only.
    hero->currencies->ConsumeAmount(CurrencyReference("money"), 150);
    Frames(1);
    EXPECT_EQ(label->text, "$50");
}

TEST_F(CurrencyTest, ALabelWithoutAnOwnerReportsIt) {
    engine::LogCapture log;
    engine::SceneObject* labelObject = engine::SceneObject::Create("Label");
    labelObject->SetActive(false);
    // With the local player switched off and no owner set, the display has no inventory to read.
    // It logs one error and the frame still completes.
    labelObject->AddComponent<UICurrencyDisplay>()->useLocalPlayer = false;
    labelObject->SetActive(true);
    Frames(1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Currency display is missing 'owner'"), 1);
}

}  // namespace
}  // namespace Tavik::Core::testing
