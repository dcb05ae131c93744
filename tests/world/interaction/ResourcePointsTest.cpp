// Resource points: collection towards the character's limits, deposits in instalments of game
// time that survive a restart, and conversion of whole batches with the rest kept.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "framework/data/ResourceDatabase.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/interaction/ResourcePoints.h"

namespace worldtest {
namespace {

using Tavik::Core::BaseInteraction;
using Tavik::Core::BasePlayerCharacter;

// These tests place a point on an interaction zone, let the player stand in it and check what
// moves between the player and the point. Collection points give stock, deposit points take a
// price in instalments, and sale points turn batches of resources into currency. Zone can raise
// the interaction before the point exists, so a deposit or sale point finds the player already
// inside, while most collection tests stock the point first and then step in. All transfers need
// frames to run. Tables of cases clear the scene and the preference store between cases, because
// deposits and inventories are saved there.
const ResourceReference kWood("wood");
const ResourceReference kStone("stone");

class ResourcePointsTest : public CharacterFixture {
protected:
    ResourcePointsTest() {
        auto* resources = engine::SceneObject::Create("ResourceDatabase")
                              ->AddComponent<Tavik::Components::ResourceDatabase>();
        for (const char* id : {"wood", "stone"}) {
            // The vector owns the resources and the database gets plain pointers. Growth of the
            // vector moves only the owning pointers, so the addresses given out stay valid.
            auto& resource = kinds.emplace_back(std::make_unique<Resource>());
            resource->type = id;
            resources->list.emplace_back(resource.get());
        }
        MakePlayer();
    }
    // Also used by tests that clear the scene, since the old pointer is dead after that. A new
    // player has to exist before Zone or StepIn is called.
    void MakePlayer() { player = Make<BasePlayerCharacter>("player"); }
    // A zone the player already interacts with (or not yet).
    BaseInteraction* Zone(const std::string& name, bool interacting = true) {
        auto* zone = engine::SceneObject::Create(name)->AddComponent<BaseInteraction>();
        // The interaction is raised on the bare zone, so the point attached later has to take
        // notice of someone who is already there.
        if (interacting) zone->RaiseBeginInteraction(player->sceneObject());
        return zone;
    }
    // A stocked collection point's zone is interactible again; the player steps in.
    void StepIn(BaseInteraction* zone) { zone->RaiseBeginInteraction(player->sceneObject()); }
    // Creates a point on the given zone. The zone is assigned before the setup runs, so the setup
    // can add to the point or override it.
    template <class T>
    T* Point(const std::string& type, BaseInteraction* zone, std::function<void(T&)> setup = nullptr) {
        return Make<T>(type, [&](T& point) {
            point.interactionPoint = zone;
            if (setup) setup(point);
        });
    }
    double Wood() const { return player->resourceInventory->GetAmount(kWood); }
    double Money() const { return player->currencies->GetAmount(CurrencyReference("money")); }

    std::vector<std::unique_ptr<Resource>> kinds;
    BasePlayerCharacter* player = nullptr;
};

// ---- Collection ----

TEST_F(ResourcePointsTest, ACollectionPointGivesWhatTheBackpackTakesAndStaysOpen) {
    player->resourceInventory->SetTotalLimit(5);
    // The player is not in the zone yet, because a point without stock closes its zone. The test
    // stocks the point first and then steps in.
    BaseInteraction* zone = Zone("Zone", false);
    std::vector<double> collected;
    auto* point = Point<ResourceCollectionPoint>("stock", zone, [&](ResourceCollectionPoint& p) {
        p.reference = kWood;
        p.onCollect = [&](GameCharacter*, double amount) { collected.push_back(amount); };
    });
    point->AddAmount(12);
    StepIn(zone);
    Frames(10, 0.1f);
    EXPECT_EQ(Wood(), 5);
    EXPECT_EQ(point->storedAmount(), 7);
    // The frames cover a full second, yet there is one report: 5 of the 12 fill the backpack, 7
    // stay stored, and later attempts report nothing.
    EXPECT_EQ(collected, std::vector<double>{5}) << "a full backpack takes nothing more";
    EXPECT_TRUE(zone->GetInteractible());
}

TEST_F(ResourcePointsTest, NothingMovedReportsNothing) {
    player->resourceInventory->SetLimit(kWood, 5);  // a kind limit: the backpack never reads full
    BaseInteraction* zone = Zone("Zone", false);
    int reports = 0;
    auto* point = Point<ResourceCollectionPoint>("stock", zone, [&](ResourceCollectionPoint& p) {
        p.reference = kWood;
        p.onCollect = [&](GameCharacter*, double) { ++reports; };
    });
    point->AddAmount(12);
    StepIn(zone);
    Frames(5, 0.1f);
    EXPECT_EQ(Wood(), 5);
    // The limit on wood lets the first transfer of 5 through, and each later attempt moves 0. Only
    // a transfer that moves something may call onCollect.
    EXPECT_EQ(reports, 1);
}

TEST_F(ResourcePointsTest, ACurrencyPointReadsTheWalletNotTheBackpack) {
    player->resourceInventory->SetTotalLimit(1);
    // The backpack is now at its limit of 1, so a point that checked the backpack would refuse
    // here.
    player->resourceInventory->AddAmount(kWood, 1);
    BaseInteraction* zone = Zone("Zone", false);
    auto* point = Point<CurrencyCollectionPoint>("bank", zone, [](CurrencyCollectionPoint& p) {
        p.reference = CurrencyReference("money");
        p.showAmountFloatingText = false;
    });
    point->AddAmount(30);
    StepIn(zone);
    Frames(10, 0.1f);
    EXPECT_EQ(Money(), 30) << "a full backpack does not stop a currency point";
}

TEST_F(ResourcePointsTest, ACharacterWithoutTheModuleIsSkipped) {
    // The player of the fixture is removed at once, so that the character without the module is
    // the only one when the point is made.
    engine::DestroyImmediate(player->sceneObject());
    player = Make<BasePlayerCharacter>("bare", [](BasePlayerCharacter& p) { p.useResourceInventoryModule = false; });
    BaseInteraction* zone = Zone("Zone", false);
    auto* point = Point<ResourceCollectionPoint>("stock", zone, [](ResourceCollectionPoint& p) {
        p.reference = kWood;
    });
    point->AddAmount(12);
    StepIn(zone);
    Frames(3, 0.1f);
    // The whole stock stays in place: a character that cannot receive must not cost the point
    // anything.
    EXPECT_EQ(point->storedAmount(), 12);
}

TEST_F(ResourcePointsTest, AnEmptyCollectionPointClosesAndStockReopensIt) {
    BaseInteraction* zone = Zone("Zone");
    auto* point = Point<ResourceCollectionPoint>("stock", zone, [](ResourceCollectionPoint& p) { p.reference = kWood; });
    // The point closed its zone when it was created without stock, although a player was already
    // standing in it.
    EXPECT_FALSE(zone->GetInteractible());
    point->AddAmount(3);
    EXPECT_TRUE(zone->GetInteractible());
}

// ---- Deposit ----

// A display that remembers what it was last told to show.
class CountdownDisplay : public ResourceQuantityDisplay {
public:
    // Starts at a value that no remaining amount can have, so a display that was never updated can
    // be told apart from one showing 0.
    double shown = -1;
    void SetDisplayAmount(double value) override { shown = value; }
    void SetTextColor(engine::Color) override {}
    void SetupModelStack() override {}
};

// What one deposit did. Run fills the amounts and times by watching the point, and the callbacks
// set in Depot count progress and completion, so the two sources check each other.
struct Instalments {
    std::vector<double> amounts;
    std::vector<float> times;
    int progress = 0;
    int complete = 0;
};

class DepositTest : public ResourcePointsTest {
protected:
    // Sets up a wood deposit that reports into the shared record. The callbacks refer to the
    // fixture, and the record has to be reset when a test uses more than one point.
    ResourceDepositPoint* Depot(BaseInteraction* zone, double price, float frequency = 0.1f,
                                ResourceQuantityDisplay* display = nullptr) {
        return Point<ResourceDepositPoint>("depot", zone, [&](ResourceDepositPoint& p) {
            p.display = display;
            p.reference = kWood;
            p.amountRequired = price;
            p.paymentFrequency = frequency;
            p.onPurchaseProgress = [this] { ++seen.progress; };
            p.onPurchaseComplete = [this] { ++seen.complete; };
        });
    }
    // Runs frames of 0.05 s, noting each change of the deposited amount.
    void Run(ResourceDepositPoint* point, int frames) {
        // Starts from what is already deposited, so an amount restored from an earlier run is not
        // recorded as an instalment.
        double last = point->amountDeposited();
        for (int i = 0; i < frames; ++i) {
            Frames(1, 0.05f);
            // The amount is compared once per frame, so an instalment is noted with the time of
            // the frame it was paid in. Two payments within one frame would be seen as one.
            if (point->amountDeposited() != last) {
                seen.amounts.push_back(point->amountDeposited() - last);
                seen.times.push_back(engine::Time::time());
                last = point->amountDeposited();
            }
        }
    }
    Instalments seen;
};

TEST_F(DepositTest, InstalmentsFollowThePriceAndWhatThePlayerHolds) {
    struct Case {
        const char* what;
        double price;
        float frequency;
        double holding;
        std::vector<double> amounts;
        int progress;
        int complete;
    };
    // Parentheses give ten elements of 10. Braces would give a list of two numbers.
    const std::vector<double> tenOfTen(10, 10.0);
    // A tenth of 95 is 9.5, but the instalments are 10. Nine of them make 90, and the last one is
    // cut to the 5 that remain.
    std::vector<double> ninetyFive(9, 10.0);
    ninetyFive.push_back(5);
    // Progress is reported for each instalment that leaves something to pay, and completion for
    // the last one: ten instalments give 9 and 1. With only 4 in hand, 4 is paid as a single
    // progress. A frequency of 0 pays everything at once, so there is no progress at all.
    const Case cases[] = {
        {"enough for the price", 100, 0.1f, 1000, tenOfTen, 9, 1},
        {"less than a tenth", 100, 0.1f, 4, {4}, 1, 0},
        {"a price that is not a multiple of ten", 95, 0.1f, 1000, ninetyFive, 9, 1},
        {"no frequency: all at once", 100, 0.0f, 1000, {100}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyAllObjects();
        // The depot has the same name in each case, so without a new store it would start with the
        // deposit of the case before.
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        seen = {};
        MakePlayer();
        // The wood is given before the depot is made, because the player already stands in the
        // zone when the point starts.
        player->resourceInventory->AddAmount(kWood, c.holding);
        ResourceDepositPoint* point = Depot(Zone("Zone"), c.price, c.frequency);
        // 60 frames of 0.05 s make 3 s, about twice what ten instalments need at 0.15 s each.
        Run(point, 60);
        EXPECT_EQ(seen.amounts, c.amounts);
        EXPECT_EQ(seen.progress, c.progress);
        EXPECT_EQ(seen.complete, c.complete);
        EXPECT_EQ(point->isPurchased(), c.complete == 1);
    }
}

TEST_F(DepositTest, APaidPointClosesHidesItsDisplayAndEndsTheInteraction) {
    player->resourceInventory->AddAmount(kWood, 1000);
    BaseInteraction* zone = Zone("Zone");
    auto* marker = engine::SceneObject::Create("Marker");
    zone->interactionAvailableDisplay = marker;
    auto* display = engine::SceneObject::Create("Display")->AddComponent<CountdownDisplay>();
    ResourceDepositPoint* point = Depot(zone, 100, 0.1f, display);
    // 6 frames make 0.3 s, enough for two instalments of 10, so 80 of the 100 are still required.
    Run(point, 6);
    EXPECT_EQ(display->shown, 80) << "the display counts down what is still required";
    Run(point, 54);
    ASSERT_EQ(seen.times.size(), 10u);
    for (std::size_t i = 1; i < seen.times.size(); ++i) {
        const float gap = seen.times[i] - seen.times[i - 1];
        // The wait is 0.1 s and the frames are 0.05 s long, so a payment falls on the second or
        // third frame after the last one. The small margins allow for rounding of the times.
        EXPECT_GT(gap, 0.1f - 1e-4f);
        EXPECT_LT(gap, 0.15f + 1e-4f);
    }
    EXPECT_EQ(Wood(), 900);
    EXPECT_FALSE(zone->GetInteractible());
    EXPECT_FALSE(marker->activeInHierarchy());
    EXPECT_FALSE(display->visible());
    EXPECT_TRUE(zone->interactingObjects.empty());
    Run(point, 10);
    EXPECT_EQ(Wood(), 900) << "a purchased point takes nothing more";
}

TEST_F(DepositTest, ARestartMidDepositNeedsOnlyTheRest) {
    player->resourceInventory->AddAmount(kWood, 1000);
    ResourceDepositPoint* point = Depot(Zone("Zone"), 100);
    Run(point, 12);  // four instalments: 0.15, 0.3, 0.45 and 0.6 s
    ASSERT_EQ(point->amountDeposited(), 40);
    // The preference store is deliberately not replaced here, unlike in the table above, so both
    // the deposit and the backpack can be read back.
    DestroyAllObjects();  // the program is killed; what was saved stays

    MakePlayer();
    point = Depot(Zone("Zone"), 100);
    // The new point has the same name and finds the 40 already paid. No frame has run since, so
    // the 60 still required and the 960 wood come only from what was saved.
    EXPECT_EQ(point->requiredMoney(), 60);
    EXPECT_EQ(Wood(), 960);
    EXPECT_TRUE(point->interactionPoint->GetInteractible());
}

TEST_F(DepositTest, NoLocalPlayerInventoryPaysNothing) {
    engine::DestroyImmediate(player->sceneObject());
    player = Make<BasePlayerCharacter>("bare", [](BasePlayerCharacter& p) { p.useResourceInventoryModule = false; });
    ResourceDepositPoint* point = Depot(Zone("Zone"), 100);
    Run(point, 10);
    EXPECT_EQ(point->amountDeposited(), 0);
}

// ---- Conversion ----

class ConversionTest : public ResourcePointsTest {
protected:
    // Makes a sale point whose zone already holds the player. Each ratio names a resource and the
    // number of units in one batch, so the player's resources must be in place before this call.
    ResourceSalePointRewardCurrency* Sale(std::vector<std::pair<ResourceReference, double>> ratios, bool partial) {
        return Point<ResourceSalePointRewardCurrency>("sale", Zone("Zone"), [&](ResourceSalePointRewardCurrency& p) {
            for (auto& [kind, size] : ratios) p.input.push_back({kind, size});
            p.canDepositPartialAmounts = partial;
            p.currency = CurrencyReference("money");
            p.showAmountFloatingText = false;
            p.onPurchase = [this](GameCharacter*, std::int32_t n) { purchases.push_back(n); };
        });
    }
    // One entry for each onPurchase call, holding the number of batches and not the units or the
    // money.
    std::vector<std::int32_t> purchases;
};

TEST_F(ConversionTest, WholeBatchesPayAndTheRestStaysStored) {
    struct Case {
        const char* what;
        bool partial;
        double holding;
        double stored;
        double left;
        double paid;
    };
    // A batch is 3 wood and pays 1. Of 7 brought, all are taken: two batches pay 2 and 1 stays
    // stored. With full batches only, 2 is too few and nothing is taken. 5 is enough, so all 5 are
    // taken, one batch pays 1 and 2 stay stored. The flag decides whether a deposit happens, not
    // how much of it is taken.
    const Case cases[] = {
        {"partial amounts, 7 brought", true, 7, 1, 0, 2},
        {"full batches only, too few", false, 2, 0, 2, 0},
        {"full batches only, 5 brought", false, 5, 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestroyAllObjects();
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        MakePlayer();
        player->resourceInventory->AddAmount(kWood, c.holding);
        auto* sale = Sale({{kWood, 3}}, c.partial);
        Frames(20, 0.1f);  // the payment flights land
        EXPECT_EQ(sale->GetStoredAmount(kWood), c.stored);
        EXPECT_EQ(Wood(), c.left);
        EXPECT_EQ(Money(), c.paid);
    }
}

TEST_F(ConversionTest, EachKindPaysItsOwnBatchesAndABadRatioIsLoggedOnceAndSkipped) {
    engine::LogCapture capture;
    player->resourceInventory->AddAmount(kWood, 4);
    player->resourceInventory->AddAmount(kStone, 6);
    // The entry with size 0 stands before the valid one for the same resource, so skipping it must
    // not use up the wood. Then 4 / 2 and 6 / 3 give two batches each, which pay 4 in total.
    auto* sale = Sale({{kWood, 0}, {kWood, 2}, {kStone, 3}}, true);
    Frames(20, 0.1f);
    EXPECT_EQ(purchases, (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(Money(), 4);
    EXPECT_EQ(sale->GetStoredAmount(kWood), 0);
    // The point runs for 20 frames with the bad entry in place, and the error must still appear
    // only once.
    EXPECT_EQ(capture.Count(engine::LogType::Error, "not above 0"), 1);
}

TEST_F(ConversionTest, ACharacterWithoutAWalletKeepsItsInputs) {
    engine::DestroyImmediate(player->sceneObject());
    player = Make<BasePlayerCharacter>("bare", [](BasePlayerCharacter& p) { p.useCurrencyInventoryModule = false; });
    player->resourceInventory->AddAmount(kWood, 7);
    // Partial amounts are allowed, so with a wallet all 7 would have been taken. Without one the
    // payment is impossible, and the wood must stay with the player and not end up stored in the
    // point.
    auto* sale = Sale({{kWood, 3}}, true);
    Frames(3, 0.1f);
    EXPECT_EQ(Wood(), 7);
    EXPECT_EQ(sale->GetStoredAmount(kWood), 0);
}

}  // namespace
}  // namespace worldtest
