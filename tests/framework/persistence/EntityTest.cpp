#include "framework/persistence/Entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/persistence/BaseHealthEntity.h"
#include "framework/persistence/Database.h"
#include "framework/persistence/EntityLevelXP.h"
#include "tests/support/EngineFixture.h"

namespace Tavik::Core {
namespace {

using engine::JsonNode;

// A module with one saved number; it can save its owner from inside its own load, as the
// currency inventory does for every loaded amount, and can be told to fail on load.
struct CounterModule : EntityModule {
    std::string key = "counter";
    double value = 0;
    bool saveWhileLoading = false;
    bool throwOnLoad = false;

    std::string saveKey() override { return key; }
    JsonNode SerializeJSON() override {
        if (value == 0) return JsonNode::object();
        return JsonNode{{"v", value}};
    }
    void DeserializeJSON(const JsonNode& data) override {
        if (throwOnLoad) throw std::runtime_error("cannot take this");
        if (data.contains("v")) value = data["v"].get<double>();
        if (saveWhileLoading) {
            value += 10;  // a migration of the loaded value
            SaveOwner();
        }
    }
};

// A contract implementation that is not a component, so it cannot be attached.
struct DetachedModule : IEntityModule {
    Entity* owner() override { return nullptr; }
    std::string saveKey() override { return "detached"; }
    void Initialize(Entity*) override {}
    JsonNode SerializeJSON() override { return JsonNode::object(); }
    void DeserializeJSON(const JsonNode&) override {}
};

struct HeroEntity : Entity {
    EntityLevelXP* levelxp = nullptr;
    CounterModule* first = nullptr;
    CounterModule* second = nullptr;
    bool firstSavesWhileLoading = false;
    bool withLevel = true;  // the level module always has something to save

    void OnCreate() override {
        if (withLevel) levelxp = InitializeModule<EntityLevelXP>();
        first = InitializeModule<CounterModule>();
        first->saveWhileLoading = firstSavesWhileLoading;
        // A second counter on a child object under its own key.
        auto* child = engine::SceneObject::Create("extra", transform());
        second = InitializeModule(child->AddComponent<CounterModule>());
        second->key = "extra";
        Load();
    }
};

class EntityTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override { engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory()); }
    static engine::PreferenceStore& Prefs() { return engine::PreferenceStore::Current(); }

    // An entity whose `type` is set before its creation callback runs, as a scene load does.
    template <class T = HeroEntity, class Setup>
    T* Make(const std::string& type, Setup&& setup) {
        engine::SceneLoadScope building;
        T* entity = engine::SceneObject::Create("hero")->AddComponent<T>();
        entity->type = type;
        setup(*entity);
        return entity;
    }
    HeroEntity* Make(const std::string& type) {
        return Make<HeroEntity>(type, [](HeroEntity&) {});
    }
};

TEST_F(EntityTest, RecordHoldsEveryModuleWithSomethingToSaveInRegistrationOrder) {
    HeroEntity* hero = Make("player");
    hero->levelxp->level = 2;
    hero->levelxp->SetXP(15);
    EXPECT_EQ(Prefs().GetString("player.saveData"), R"({"levelxp":{"level":2,"xp":15}})");
    hero->second->value = 4;
    hero->Save();
    EXPECT_EQ(Prefs().GetString("player.saveData"), R"({"levelxp":{"level":2,"xp":15},"extra":{"v":4}})");
}

TEST_F(EntityTest, LoadHandsEachModuleItsMemberAndIgnoresTheRest) {
    Prefs().SetString("player.saveData", R"({"ghost":{"v":9},"extra":{"v":3},"levelxp":{"level":4}})");
    HeroEntity* hero = Make("player");
    EXPECT_EQ(hero->levelxp->level, 4);
    EXPECT_EQ(hero->levelxp->xp, 0);    // missing member: unchanged
    EXPECT_EQ(hero->first->value, 0);   // no member for its key
    EXPECT_EQ(hero->second->value, 3);
}

TEST_F(EntityTest, AnEmptyRecordWritesNothingAndAnEarlierRecordStays) {
    Prefs().SetString("player.saveData", R"({"extra":{"v":3}})");
    HeroEntity* hero = Make<HeroEntity>("player", [](HeroEntity& h) { h.withLevel = false; });
    hero->second->value = 0;
    hero->Save();  // every module is empty now
    EXPECT_EQ(Prefs().GetString("player.saveData"), R"({"extra":{"v":3}})");
}

TEST_F(EntityTest, SavesAskedForDuringLoadAreHeldBackAndWrittenOnceAfterIt) {
    // The first counter saves while the record is still being handed out; written then, the
    // record would hold the second counter's initial 0 and lose its saved 3.
    Prefs().SetString("player.saveData", R"({"counter":{"v":1},"extra":{"v":3}})");
    HeroEntity* hero = Make<HeroEntity>("player", [](HeroEntity& h) {
        h.firstSavesWhileLoading = true;
        h.withLevel = false;
    });
    EXPECT_FALSE(hero->isLoading());
    EXPECT_EQ(hero->first->value, 11);
    EXPECT_EQ(hero->second->value, 3);
    EXPECT_EQ(Prefs().GetString("player.saveData"), R"({"counter":{"v":11},"extra":{"v":3}})");
}

TEST_F(EntityTest, NoSaveAfterLoadWhenNothingAskedForOne) {
    Prefs().SetString("player.saveData", R"({"extra":{"v":3},"ghost":1})");
    Make("player");
    EXPECT_EQ(Prefs().GetString("player.saveData"), R"({"extra":{"v":3},"ghost":1})");
}

TEST_F(EntityTest, ADamagedRecordIsSetAsideAndTheEntityStartsFresh) {
    struct Case {
        const char* text;
        bool throwOnLoad;
    };
    const Case cases[] = {
        {"{\"levelxp\":{\"level\":3", false},  // cut short
        {"[1,2,3]", false},                     // not an object
        {R"({"counter":{"v":5}})", true},        // a module cannot take its part
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Prefs().SetString("player.saveData", c.text);
        engine::LogCapture log;
        HeroEntity* hero = Make<HeroEntity>("player", [&](HeroEntity& h) {
            if (c.throwOnLoad) h.InitializeModule<CounterModule>()->throwOnLoad = true;
        });
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(log.Count(engine::LogType::Error, "player"), 1);
        EXPECT_EQ(hero->levelxp->level, 0);
        EXPECT_FALSE(Prefs().HasKey("player.saveData"));
        EXPECT_EQ(Prefs().GetString("player.saveData.corrupt"), c.text);
        engine::DestroyImmediate(hero->sceneObject());
    }
}

TEST_F(EntityTest, SavedValuesOfTheWrongKindAreIgnoredByTheLevelModule) {
    Prefs().SetString("player.saveData", R"({"levelxp":{"level":"high","xp":[1]}})");
    HeroEntity* hero = Make("player");
    EXPECT_EQ(hero->levelxp->level, 0);
    EXPECT_EQ(hero->levelxp->xp, 0);
    Prefs().SetString("other.saveData", R"({"levelxp":{"level":1e300,"xp":2.5}})");
    HeroEntity* other = Make("other");
    EXPECT_EQ(other->levelxp->level, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(other->levelxp->xp, 2.5);
    EXPECT_FALSE(other->levelxp->AddXP(1e30));  // the need is infinite up there
}

TEST_F(EntityTest, InitializeModuleFindsAddsOrReports) {
    HeroEntity* hero = Make("player");
    // No T anywhere: a new one on the entity's own object.
    EXPECT_EQ(hero->levelxp->sceneObject(), hero->sceneObject());
    EXPECT_EQ(hero->levelxp->owner(), hero);
    // One below the entity is found before anything is added.
    auto* child = engine::SceneObject::Create("armour", hero->transform());
    auto* placed = child->AddComponent<Damageable>();
    EXPECT_EQ(hero->InitializeModule<Damageable>(), placed);
    EXPECT_EQ(placed->saveKey(), "armour");
    // Registered twice when passed twice.
    const std::size_t before = hero->entityModules.size();
    hero->InitializeModule(placed);
    EXPECT_EQ(hero->entityModules.size(), before + 1);

    engine::LogCapture log;
    EXPECT_EQ(hero->InitializeModule<DetachedModule>(), nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Failed To Initialize Module of type '" +
                                                    engine::Types::FullName<DetachedModule>() + "'"),
              1);

    // A destroyed module is skipped from then on.
    engine::DestroyImmediate(child);
    hero->Save();
    EXPECT_EQ(hero->modules().size(), 3u);
}

// ---- EntityLevelXP ------------------------------------------------------------------------

class EntityLevelXPTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        hero = Make("player");
        xp = hero->levelxp;
        xp->onLevelUp.Add([this] { events.push_back("levelup@" + std::to_string(xp->level) + "/" + Num(xp->xp)); });
        xp->onXPChanged.Add([this] { events.push_back("xp"); });
    }
    static std::string Num(double d) { return std::to_string(static_cast<long long>(d)); }
    HeroEntity* hero = nullptr;
    EntityLevelXP* xp = nullptr;
    std::vector<std::string> events;
};

TEST_F(EntityLevelXPTest, TheNextLevelNeedsTenTimesTwoToTheLevelInSinglePrecision) {
    const struct {
        std::int32_t level;
        double need;
    } cases[] = {{0, 10}, {1, 20}, {2, 40}, {10, 10240}, {124, static_cast<double>(std::ldexp(10.0f, 124))}};
    for (const auto& c : cases) {
        xp->level = c.level;
        EXPECT_EQ(xp->xp2l(), c.need) << c.level;
    }
    xp->level = 125;
    EXPECT_TRUE(std::isinf(xp->xp2l()));
    EXPECT_FALSE(xp->AddXP(1e300));
    EXPECT_EQ(xp->level, 125);
}

TEST_F(EntityLevelXPTest, AddXPGainsOneLevelAtMostAndDropsTheSurplus) {
    EXPECT_TRUE(xp->AddXP(25));
    EXPECT_EQ(xp->level, 1);
    EXPECT_EQ(xp->xp, 0);
    // During onLevelUp the level is new and xp still the old value.
    EXPECT_EQ(events, (std::vector<std::string>{"levelup@1/0", "xp"}));
    EXPECT_FALSE(xp->AddXP(5));
    EXPECT_EQ(xp->level, 1);
    EXPECT_EQ(xp->xp, 5);
    EXPECT_TRUE(xp->WillLevelUp(15));
    EXPECT_FALSE(xp->WillLevelUp(14));
    EXPECT_TRUE(xp->HasLevel(1));
    EXPECT_FALSE(xp->HasLevel(2));
    EXPECT_EQ(Prefs().GetString("player.saveData"), R"({"levelxp":{"level":1,"xp":5}})");

    xp->AddXP(1e9);
    EXPECT_EQ(xp->level, 2);  // one level, however much
}

TEST_F(EntityLevelXPTest, SetXPHasNoLevelCheckUntilTheNextAdd) {
    xp->SetXP(100);
    EXPECT_EQ(xp->level, 0);
    EXPECT_EQ(xp->xp, 100);
    EXPECT_TRUE(xp->AddXP(0));
    EXPECT_EQ(xp->level, 1);
    EXPECT_EQ(xp->xp, 0);
}

TEST_F(EntityLevelXPTest, SurpressEventStillSavesAndStillRaisesLevelUp) {
    EXPECT_TRUE(xp->AddXP(12, true));
    xp->SetXP(3, true);
    EXPECT_EQ(events, (std::vector<std::string>{"levelup@1/0"}));
    EXPECT_EQ(Prefs().GetString("player.saveData"), R"({"levelxp":{"level":1,"xp":3}})");
}

TEST_F(EntityLevelXPTest, AModuleWithoutAnOwnerChangesButSavesNothing) {
    auto* loose = engine::SceneObject::Create("loose")->AddComponent<EntityLevelXP>();
    EXPECT_EQ(loose->owner(), nullptr);
    EXPECT_TRUE(loose->AddXP(10));
    EXPECT_EQ(loose->level, 1);
    EXPECT_EQ(Prefs().KeyCount(), 0u);
}

// ---- BaseHealthEntity ---------------------------------------------------------------------

struct Crate : BaseHealthEntity {};

TEST_F(EntityTest, AHealthEntityRegistersItsHealthModuleThenLoads) {
    // The module's key is its object's name; it takes nothing from a record.
    Prefs().SetString("crate.saveData", R"({"hero":{"health":1}})");
    Crate* crate = Make<Crate>("crate", [](Crate&) {});
    ASSERT_NE(crate->health(), nullptr);
    EXPECT_EQ(crate->health()->health, 0);
    EXPECT_EQ(crate->health()->sceneObject(), crate->sceneObject());
    EXPECT_EQ(crate->health()->owner(), crate);
    EXPECT_EQ(crate->modules().size(), 1u);
    EXPECT_EQ(crate->baseHealth, 100);
    EXPECT_EQ(crate->damageNumberColor, engine::Color(1, 0, 0, 1));
    // The health module keeps nothing in the record.
    crate->health()->SetMaxHealth(50);
    EXPECT_EQ(crate->SerializeJSON(), JsonNode::object());
    EXPECT_EQ(crate->health()->health, 50);
}

}  // namespace
}  // namespace Tavik::Core
