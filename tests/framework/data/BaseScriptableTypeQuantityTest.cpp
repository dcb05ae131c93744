/*
 * Runs a quantity of a small test item through additions, subtractions, sets, limits, comparisons
 * and loading, and checks amount, return value and events together. The fixture fills a database
 * with two items before each test. A quantity holds a reference, and the reference finds its item
 * by id in that database, so the database has to exist before quantities are combined. The main
 * table shows the arithmetic: a change is rounded up, then cut to the range from 0 to the maximum
 * unless overflow is allowed.
 */
#include "framework/data/BaseScriptableTypeQuantity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "framework/data/BaseScriptableTypeDatabase.h"
#include "framework/data/BaseScriptableTypeReference.h"
#include "tests/support/EngineFixture.h"

namespace Tavik::Core {
namespace {

using engine::JsonNode;

// The three types form one lookup chain: the reference carries an id, the database holds the
// items, and data() joins them.
struct Coin : BaseScriptableType {};
struct CoinDatabase : BaseScriptableTypeDatabase<CoinDatabase, Coin> {};
struct CoinReference : BaseScriptableTypeReference<Coin> {
    using BaseScriptableTypeReference::BaseScriptableTypeReference;
    // The lookup goes through the database in the scene, so an id without an entry there, such as
    // "rubies" below, can be held by a quantity but names no item.
    Coin* data() override { return ResolveThrough<CoinDatabase>(); }
};
using CoinQuantity = BaseScriptableTypeQuantity<CoinReference, Coin>;

class QuantityTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        auto* database = engine::SceneObject::Create("Coins")->AddComponent<CoinDatabase>();
        for (const char* id : {"money", "gems"}) {
            auto coin = std::make_unique<Coin>();
            coin->type = id;
            // The list gets a plain pointer while ownership moves to coins on the next line.
            // Moving the unique_ptr leaves the Coin at its address, so the listed pointer stays
            // good.
            database->list.emplace_back(coin.get());
            coins.push_back(std::move(coin));
        }
    }
    // Records the events of a quantity as "added(3)", "removed(-2)", "changed".
    static void Listen(CoinQuantity& q, std::vector<std::string>& out) {
        // The lambdas keep a reference to out, so the vector has to be alive whenever q changes
        // after this call.
        q.onAdded.Add([&out](double a) { out.push_back("added(" + std::to_string(static_cast<int>(a)) + ")"); });
        q.onRemoved.Add([&out](double a) { out.push_back("removed(" + std::to_string(static_cast<int>(a)) + ")"); });
        q.onChanged.Add([&out] { out.push_back("changed"); });
    }

    // Owns the items the database list points to, and so has to keep them for as long as a test
    // looks them up.
    std::vector<std::unique_ptr<Coin>> coins;
};

enum class Op { Add, Subtract, Set, SetMax };

// Rounding up works on the signed change. Subtracting 2.5 means adding -2.5, which rounds up to
// -2, so 5 becomes 3 and 2 is returned. The event carries the rounded change before the cut, while
// the return value is the size of the change after it: adding 5 to 8 of 10 announces 5 and returns
// 2.
TEST_F(QuantityTest, ChangesAreRoundedUpClampedAndAnnounced) {
    const struct Case {
        const char* name;
        double start;
        // Both -1 and 0 leave the amount unbounded above.
        double max;
        Op op;
        double arg;
        bool allowOverflow;
        bool surpress;
        double amount;
        // A size without a sign, so subtractions return positive numbers too. For SetMax it is
        // what the new limit cut off: 8 down to 5 gives 3.
        double returned;  // ignored for Set
        std::vector<std::string> events;
    } cases[] = {
        {"add 2.5 from 0", 0, -1, Op::Add, 2.5, false, false, 3, 3, {"added(3)", "changed"}},
        {"subtract 2.5 from 5", 5, -1, Op::Subtract, 2.5, false, false, 3, 2, {"removed(-2)", "changed"}},
        {"subtract 2.7 removes 2", 5, -1, Op::Subtract, 2.7, false, false, 3, 2, {"removed(-2)", "changed"}},
        {"add 5 to 8 of 10", 8, 10, Op::Add, 5, false, false, 10, 2, {"added(5)", "changed"}},
        {"subtract 5 from 3", 3, -1, Op::Subtract, 5, false, false, 0, 3, {"removed(-5)", "changed"}},
        {"subtract 5 from 3, overflow", 3, -1, Op::Subtract, 5, true, false, -2, 5, {"removed(-5)", "changed"}},
        {"add beyond max with overflow", 8, 10, Op::Add, 5, true, false, 13, 5, {"added(5)", "changed"}},
        {"max 0 is no bound", 8, 0, Op::Add, 500, false, false, 508, 500, {"added(500)", "changed"}},
        {"add 0", 4, -1, Op::Add, 0, false, false, 4, 0, {"changed"}},
        {"surpressed add", 4, -1, Op::Add, 2, false, true, 6, 2, {}},
        {"set -3", 4, -1, Op::Set, -3, false, false, 0, 0, {"changed"}},
        {"set -3, overflow", 4, -1, Op::Set, -3, true, false, -3, 0, {"changed"}},
        {"set 2.1 above max", 4, 2, Op::Set, 2.1, false, false, 2, 0, {"changed"}},
        {"surpressed set", 4, -1, Op::Set, 9, false, true, 9, 0, {}},
        {"set max below amount", 8, -1, Op::SetMax, 5, false, false, 5, 3, {}},
        {"set max below amount, overflow", 8, -1, Op::SetMax, 5, true, false, 8, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoinQuantity q(CoinReference("money"), c.start);
        // Overflow is allowed here so that the limit cannot cut the starting amount before the
        // operation under test.
        q.SetMaxAmount(c.max, true);
        std::vector<std::string> events;
        Listen(q, events);
        double returned = 0;
        switch (c.op) {
            case Op::Add: returned = q.Add(c.arg, c.allowOverflow, c.surpress); break;
            case Op::Subtract: returned = q.Subtract(c.arg, c.allowOverflow, c.surpress); break;
            // Set returns nothing, so returned keeps its 0. It rounds and clamps like an addition:
            // 2.1 becomes 3, and a maximum of 2 cuts it to 2.
            case Op::Set: q.Set(c.arg, c.allowOverflow, c.surpress); break;
            case Op::SetMax: returned = q.SetMaxAmount(c.arg, c.allowOverflow); break;
        }
        EXPECT_EQ(q.amount(), c.amount);
        EXPECT_EQ(returned, c.returned);
        // Comparing whole vectors checks the order as well: the added or removed event comes
        // before the changed one.
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(QuantityTest, ConstructionAndPreviewsChangeNothing) {
    CoinQuantity q(CoinReference("money"), 12.5);  // taken as given
    EXPECT_EQ(q.amount(), 12.5);
    EXPECT_EQ(q.maxAmount(), -1);
    q.SetMaxAmount(14, true);
    // With 12.5 held and a limit of 14 there is room for 1.5. Going down, the floor of 0 allows
    // -12.5 of the -20 asked for.
    EXPECT_EQ(q.VirtualAdd(5, false), 1.5);   // unrounded, clamped
    EXPECT_EQ(q.VirtualAdd(-20, false), -12.5);
    EXPECT_EQ(q.VirtualAdd(5, true), 5);
    EXPECT_EQ(q.amount(), 12.5);
    EXPECT_EQ(q.GetMaxAmount(), 14);
}

TEST_F(QuantityTest, CanAffordComparesWithTheRoundedUpPrice) {
    CoinQuantity q(CoinReference("money"), 2);
    EXPECT_TRUE(q.CanAfford(2));
    EXPECT_TRUE(q.CanAfford(1.5));
    // The price of 2.1 is rounded up to 3, which is more than the 2 held, while 1.5 becomes 2 and
    // can just be paid.
    EXPECT_FALSE(q.CanAfford(2.1));
}

TEST_F(QuantityTest, QuantitiesOfOneKindAddUpAndOthersDoNot) {
    CoinQuantity money(CoinReference("money"), 10);
    CoinQuantity moreMoney(CoinReference("money"), 4);
    CoinQuantity gems(CoinReference("gems"), 7);
    CoinQuantity unknown(CoinReference("rubies"), 7);
    // The other quantity is read and not drained: moreMoney can still take away its 4 further
    // down.
    EXPECT_EQ(money.Add(moreMoney), 4);
    EXPECT_EQ(money.amount(), 14);
    EXPECT_EQ(money.Add(gems), 0);
    EXPECT_EQ(money.Subtract(gems), 0);
    EXPECT_EQ(money.Add(unknown), 0);
    EXPECT_EQ(unknown.Add(unknown), 0);  // an id that names no item moves nothing
    EXPECT_EQ(money.Subtract(moreMoney), 4);
    EXPECT_EQ(money.amount(), 10);
}

TEST_F(QuantityTest, SavedFormIsOneMemberNamedByTheItemId) {
    CoinQuantity money(CoinReference("money"), 150);
    EXPECT_EQ(engine::Json::Dump(money.SerializeJSON()), R"({"money":150})");

    std::vector<std::string> events;
    Listen(money, events);
    money.SetMaxAmount(10, true);
    money.DeserializeJSON(JsonNode{{"money", 12.5}});
    EXPECT_EQ(money.amount(), 12.5);  // unrounded, unclamped
    // Another id, a value that is no number, an array and a null node are each ignored, leaving
    // the earlier amount in place.
    for (const JsonNode& other : {JsonNode{{"gems", 3}}, JsonNode{{"money", "lots"}}, JsonNode::array({1}), JsonNode()}) {
        money.DeserializeJSON(other);
        EXPECT_EQ(money.amount(), 12.5) << other.dump();
    }
    // Neither the limit change nor the five loads raised an event, so listeners do not learn of a
    // load from the quantity itself.
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace Tavik::Core
