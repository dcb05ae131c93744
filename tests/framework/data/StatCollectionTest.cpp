/*
 * Checks how stat collections add, read, display, save and combine their values. The fixture
 * registers its stats with a database, because display texts come from the Stat while collections
 * can be filled and read by id alone. Changes go in through AddStat, SetStat, Combine, RollStat or
 * JSON, and tests compare the resulting values with the number of change events. A combined
 * collection reads its members anew and can listen to their events, so members and views are also
 * destroyed in both orders.
 */
#include "framework/data/StatCollection.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/math/Random.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Culture.h"
#include "framework/data/StatDatabase.h"
#include "framework/data/StatReference.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::JsonNode;
using Tavik::Components::StatDatabase;

// Holds one multiplicative stat and five additive ones. The flat stat replaces the default texts,
// which are "+" before the number and "%" after it.
class StatCollectionTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        database = engine::SceneObject::Create("StatDatabase")->AddComponent<StatDatabase>();
        health = AddStat("health");
        speed = AddStat("speed.boost");
        multiplier = AddStat("mult", Stat::StackType::MULTIPLICATIVE);
        a = AddStat("a");
        b = AddStat("b");
        flat = AddStat("flat");
        flat->prefix = "";
        flat->suffix = " hp";
    }
    Stat* AddStat(const std::string& id, Stat::StackType stack = Stat::StackType::ADDITIVE) {
        auto stat = std::make_unique<Stat>();
        stat->type = id;
        stat->stackType = stack;
        // The database refers to the stat while the fixture owns it. It is registered before the
        // move empties the local pointer; the stat's address stays the same.
        database->list.emplace_back(stat.get());
        stats.push_back(std::move(stat));
        return stats.back().get();
    }

    std::vector<std::unique_ptr<Stat>> stats;
    StatDatabase* database = nullptr;
    Stat *health, *speed, *multiplier, *a, *b, *flat;
};

TEST_F(StatCollectionTest, AddingByIdAndByStat) {
    StatCollection c;
    int events = 0;
    c.onCollectionChanged.Add([&] { ++events; });

    // By id: always additive, and an entry that sums to 0 stays.
    c.AddStat("a", 5);
    c.AddStat("a", -5);
    EXPECT_TRUE(c.HasStat("a"));
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(events, 2);

    // By stat, a zero is culled entirely unless asked not to.
    c.AddStat(health, 0.0);
    EXPECT_FALSE(c.HasStat("health"));
    EXPECT_EQ(events, 2);
    c.AddStat(health, 0.0, false);
    EXPECT_TRUE(c.HasStat("health"));
    EXPECT_EQ(events, 3);

    // The stack type counts only when adding by stat.
    c.AddStat(multiplier, 1.5);
    // The second value multiplies the one already held: 1.5 * 2 = 3. Through the id, the same
    // inputs give 1.5 + 2 = 3.5.
    c.AddStat(multiplier, 2.0);
    EXPECT_DOUBLE_EQ(c.GetStatValue("mult"), 3.0);
    StatCollection byId;
    byId.AddStat("mult", 1.5);
    byId.AddStat("mult", 2.0);
    EXPECT_DOUBLE_EQ(byId.GetStatValue("mult"), 3.5);

    // Silent changes, and a missing stat.
    c.SetStat("speed.boost", 10, false);
    // The false above suppresses the event, so the count stays at the 5 reached with the two
    // multiplier calls. A stored 10 reads as 10 / 100 = 0.1, or as the factor 1 + 0.1 = 1.1.
    EXPECT_EQ(events, 5);
    EXPECT_DOUBLE_EQ(c.GetStatValueAsPercentage("speed.boost"), 0.1);
    EXPECT_DOUBLE_EQ(c.GetStatValueAsPercentageDt("speed.boost"), 1.1);
    EXPECT_EQ(c.GetStatValue("unknown"), 0.0);
    EXPECT_EQ(c.statIDs(), (std::vector<std::string>{"a", "health", "mult", "speed.boost"}));

    engine::LogCapture log;
    // The cast picks the Stat overload. A null stat logs one error per call and changes neither
    // the entries nor the event count.
    c.AddStat(static_cast<Stat*>(nullptr), 4.0);
    c.SetStat(static_cast<Stat*>(nullptr), 4.0);
    EXPECT_EQ(c.Count(), 4);
    EXPECT_EQ(log.Count(engine::LogType::Error), 2);
    EXPECT_EQ(events, 5);
}

TEST_F(StatCollectionTest, AffectTextsRoundHalvesToEven) {
    // Halves go to the even neighbour: 12.5 to 12, 13.5 to 14, -2.5 to -2. The prefix is added
    // whatever the sign, giving "+-2%", and -0.4 becomes 0 without a minus sign.
    const struct Case {
        const char* id;
        double value;
        const char* text;
    } cases[] = {
        {"health", 12.5, "+12%"}, {"health", 13.5, "+14%"}, {"health", -2.5, "+-2%"},
        {"health", -0.4, "+0%"},  {"flat", 250, "250 hp"},
    };
    for (const Case& c : cases) {
        StatCollection collection;
        collection.SetStat(c.id, c.value);
        EXPECT_EQ(collection.GetStatAffectString(c.id), c.text) << c.value;
    }
    // Known to the database but not held: 0.
    EXPECT_EQ(StatCollection().GetStatAffectString("health"), "+0%");

    StatCollection two;
    two.AddStat("a", 1);
    two.AddStat("b", 2);
    EXPECT_EQ(two.GetCompleteAffectString(), "+1%\n+2%\n");
    EXPECT_EQ(StatCollection().GetCompleteAffectString(), "");

    // Culture-dependent numbers: the stat's own unrounded text uses the decimal comma.
    engine::ScopedCulture german(*engine::Culture::Find("de-DE"));
    EXPECT_EQ(health->GetAffectString(12.5), "+12,5%");
}

TEST_F(StatCollectionTest, UnknownStatIdIsLoggedAndShowsNothing) {
    StatCollection c;
    // Adding by id accepts an id the database does not know. It fails only when its text is
    // wanted: both text calls log it once, and the complete text leaves it out and goes on.
    c.AddStat("ghost", 3);
    c.AddStat("a", 1);
    engine::LogCapture log;
    EXPECT_EQ(c.GetStatAffectString("ghost"), "");
    EXPECT_EQ(c.GetCompleteAffectString(), "+1%\n");
    EXPECT_EQ(log.Count(engine::LogType::Error, "ghost"), 2);
}

TEST_F(StatCollectionTest, JsonRoundTripAndDamagedInput) {
    StatCollection c;
    c.AddStat(health, 25);
    c.AddStat(speed, 10);
    const JsonNode saved = c.SerializeJSON();
    EXPECT_EQ(saved.dump(), R"([{"stat":"health","value":25},{"stat":"speed.boost","value":10}])");
    EXPECT_EQ(StatCollection().SerializeJSON().dump(), "[]");

    StatCollection loaded;
    int events = 0;
    loaded.onCollectionChanged.Add([&] { ++events; });
    // Entries are added one by one with an event each: the repeated id sums to 1 + 2 = 3, a
    // missing id becomes the empty string, and an entry without a value is still held. Ids come
    // back in order of first appearance, not sorted.
    loaded.DeserializeJSON(JsonNode::parse(R"([{"stat":"a","value":1},{"stat":"a","value":2},{"value":4},{"stat":"b"}])"));
    EXPECT_EQ(events, 4);
    EXPECT_DOUBLE_EQ(loaded.GetStatValue("a"), 3);
    EXPECT_DOUBLE_EQ(loaded.GetStatValue(""), 4);
    EXPECT_TRUE(loaded.HasStat("b"));
    EXPECT_EQ(loaded.statIDs(), (std::vector<std::string>{"a", "", "b"}));

    events = 0;
    // Loading replaces the contents, so an empty array clears them, and without an event.
    loaded.DeserializeJSON(JsonNode::array());
    EXPECT_EQ(loaded.Count(), 0);
    EXPECT_EQ(events, 0);

    // One silent entry makes the clearing visible: an object in place of the array logs an error
    // and still empties the collection.
    loaded.AddStat("a", 1, false);
    engine::LogCapture log;
    loaded.DeserializeJSON(JsonNode::parse(R"({"stat":"a"})"));
    EXPECT_EQ(loaded.Count(), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    loaded.DeserializeJSON(JsonNode());
    EXPECT_EQ(loaded.Count(), 0);
}

TEST_F(StatCollectionTest, CombiningIntoOneCollectionAlwaysAdds) {
    StatCollection mine;
    mine.AddStat(multiplier, 1.5);
    StatCollection other;
    other.AddStat(multiplier, 2);
    other.AddStat("a", 1);
    int events = 0;
    mine.onCollectionChanged.Add([&] { ++events; });
    // Stack types play no part here: 1.5 and 2 give 3.5, not 3. The two incoming entries raise one
    // event together, and the collection returns itself so that calls can be chained.
    EXPECT_EQ(&mine.Combine(other), &mine);
    EXPECT_DOUBLE_EQ(mine.GetStatValue("mult"), 3.5);
    EXPECT_EQ(events, 1);

    mine.Combine({StatValue{engine::Ref<Stat>(a), 2}}, false);
    EXPECT_DOUBLE_EQ(mine.GetStatValue("a"), 3);
    // Source and target are the same object, so it is read while it changes; the result must be
    // exactly doubled, 3 to 6.
    mine.Combine(mine, false);
    EXPECT_DOUBLE_EQ(mine.GetStatValue("a"), 6);
    EXPECT_EQ(events, 1);
}

TEST_F(StatCollectionTest, RollsDrawWholeNumbersAndCull) {
    struct Context {
        float luck = 0;
    };
    // Rolls are rounded up to whole numbers, so 1.2 to 1.8 gives 2. Luck multiplies the roll: 2 *
    // 3 = 6, while 2 * 0 = 0 is culled, because the flag drops an exact zero as well as negative
    // values. The low and high bounds matter only when added is true.
    const struct Case {
        const char* name;
        double min, max;
        bool cullLessThanZero;
        float luck;  // < 0: the plain roll
        bool added;
        double low, high;
    } cases[] = {
        {"negative range culled", -3, -1, true, -1, false, 0, 0},
        {"negative range kept", -3, -1, false, -1, true, -2, -1},
        {"exact zero culled", 0, 0, true, -1, false, 0, 0},
        {"range rounds up", 1.2f, 1.8f, true, -1, true, 2, 2},
        {"luck scales", 2, 2, true, 3, true, 6, 6},
        {"no luck adds nothing", 2, 2, true, 0, false, 0, 0},
    };
    // A fixed seed makes the draws repeat from run to run.
    engine::Random::InitState(7);
    for (const Case& c : cases) {
        for (int draw = 0; draw < 20; ++draw) {
            StatCollection collection;
            if (c.luck < 0) {
                collection.RollStat(Stat::MinMaxValue{engine::Ref<Stat>(health), c.min, c.max}, c.cullLessThanZero);
            } else {
                collection.RollStat(Stat::MinMaxRarityValue{engine::Ref<Stat>(health), c.min, c.max, 1},
                                    Context{c.luck}, c.cullLessThanZero);
            }
            ASSERT_EQ(collection.HasStat("health"), c.added) << c.name;
            if (!c.added) continue;
            const double value = collection.GetStatValue("health");
            EXPECT_EQ(value, std::ceil(value)) << c.name;
            EXPECT_GE(value, c.low) << c.name;
            EXPECT_LE(value, c.high) << c.name;
        }
    }
}

TEST_F(StatCollectionTest, CombinedCollectionSumsMembersOnEveryRead) {
    StatCollection first;
    first.AddStat("a", 1);
    StatCollection second;
    second.AddStat("a", 2);
    second.AddStat("b", 3);
    CombinedStatCollection combined({&first, &second});
    EXPECT_DOUBLE_EQ(combined.GetStatValue("a"), 3);
    EXPECT_EQ(combined.Count(), 3);  // the shared id counts once per member
    EXPECT_EQ(combined.stats().Count(), 2);
    EXPECT_EQ(combined.GetStatAffectString("b"), "+3%");

    // No event is raised, yet the next read gives 11 + 2 = 13, so values must not be cached until
    // an event arrives.
    first.AddStat("a", 10, false);
    EXPECT_DOUBLE_EQ(combined.GetStatValue("a"), 13);
}

TEST_F(StatCollectionTest, CombinedCollectionHooksAndRefusesDuplicates) {
    StatCollection hooked;
    StatCollection unhooked;
    CombinedStatCollection combined;
    int events = 0;
    combined.onCollectionChanged.Add([&] { ++events; });
    // Passing false takes in the member's values without subscribing to its events. Joining raises
    // nothing in either form.
    combined.Combine(hooked).Combine(unhooked, false);
    EXPECT_EQ(events, 0);

    hooked.AddStat("a", 1);
    EXPECT_EQ(events, 1);
    unhooked.AddStat("a", 1);
    EXPECT_EQ(events, 1);

    engine::LogCapture log;
    // Each repeated attempt is refused with its own warning. A second hook would show below as two
    // events for one change, moving the count from 1 to 3 instead of 2.
    combined.Combine(hooked);
    combined.Combine(hooked);
    EXPECT_EQ(log.Count(engine::LogType::Warning,
                        "Tried to combine the same stat collection more than once, ignoring the duplicate"),
              2);
    EXPECT_EQ(combined.combinedCollections().size(), 2u);
    hooked.AddStat("a", 1);
    EXPECT_EQ(events, 2);
}

TEST_F(StatCollectionTest, MembersAndViewsMayDieInEitherOrder) {
    StatCollection survivor;
    survivor.AddStat("a", 1);
    auto shortLived = std::make_unique<StatCollection>();
    shortLived->AddStat("a", 5);
    CombinedStatCollection combined({&survivor, shortLived.get()});
    // The combined collection must drop a member that dies first, or the next read would follow a
    // dangling pointer.
    shortLived.reset();
    EXPECT_DOUBLE_EQ(combined.GetStatValue("a"), 1);
    EXPECT_EQ(combined.Count(), 1);

    {
        CombinedStatCollection view({&survivor});
    }
    // The view that died has unhooked itself.
    survivor.AddStat("a", 1);
    // The one hook left belongs to combined, which is still alive. A leftover hook of the dead
    // view would already have been called by the change above.
    EXPECT_EQ(survivor.onCollectionChanged.Count(), 1u);

    // A copy keeps the values, not the hooks.
    StatCollection copy = survivor;
    EXPECT_EQ(copy.onCollectionChanged.Count(), 0u);
    EXPECT_DOUBLE_EQ(copy.GetStatValue("a"), 2);
}

TEST_F(StatCollectionTest, ReferencesAndRandomStats) {
    StatReference unset("");
    EXPECT_EQ(unset.data(), nullptr);
    EXPECT_EQ(unset.type, "NONE");
    EXPECT_EQ(StatReference("health").data(), health);

    EXPECT_TRUE(StatDatabase::GetRandomStats(0).empty());
    engine::Random::InitState(3);
    std::set<Stat*> drawn;
    // The set drops repeats, so its size matches the request only if the draw gives six different
    // stats.
    for (const engine::Ref<Stat>& stat : StatDatabase::GetRandomStats(static_cast<int>(stats.size()))) drawn.insert(stat.Get());
    EXPECT_EQ(drawn.size(), stats.size());
    EXPECT_EQ(drawn.count(nullptr), 0u);

    engine::LogCapture log;
    EXPECT_EQ(StatDatabase::GetRandomStats(100).size(), stats.size());
    EXPECT_EQ(log.Count(engine::LogType::Error, "GetRandomStats"), 1);
}

}  // namespace
