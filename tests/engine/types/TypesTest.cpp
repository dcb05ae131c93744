/*
 * Registers a small family of probe classes, then checks that the registry can find, describe and
 * create them by name. The registrations at namespace scope supply the names and bases that the
 * tests query. Creation by name, directly or through a scene object, is limited to registered
 * classes that aren't abstract, and a refusal returns null and logs an error.
 */
#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "engine/types/Types.h"

namespace Tavik::Probe {

// Not a Component, so it shows that a second base of another kind is tracked too.
struct IReward {
    virtual ~IReward() = default;
};
struct BaseProbe : engine::Component {
    // Left pure so that the class can be registered and looked up but not created.
    virtual int Kind() const = 0;
};
struct ProbeA : BaseProbe, IReward {
    int Kind() const override { return 1; }
};
struct ProbeB : BaseProbe {
    int Kind() const override { return 2; }
};

}  // namespace Tavik::Probe

ENGINE_REGISTER(Tavik::Probe::BaseProbe, engine::Component);
// The class comes first, then its direct bases. Component isn't listed here, so IsA must reach it
// through BaseProbe.
ENGINE_REGISTER(Tavik::Probe::ProbeA, Tavik::Probe::BaseProbe, Tavik::Probe::IReward);
ENGINE_REGISTER(Tavik::Probe::ProbeB, Tavik::Probe::BaseProbe);
// Text that still holds this older name creates a ProbeB.
ENGINE_REGISTER_FORMER(Tavik::Probe::ProbeB, "Legacy.OldProbe");

namespace engine {
namespace {

struct NameCase {
    const char* name;
    int kind;  // 0: nothing is made
};

class TypesCreateTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(TypesCreateTest, CreatesRegisteredClassesByNameAndRefusesTheRest) {
    LogCapture log;
    std::unique_ptr<Tavik::Probe::BaseProbe> made = Types::Create<Tavik::Probe::BaseProbe>(GetParam().name);
    if (GetParam().kind == 0) {
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(log.Count(LogType::Error), 1);
    } else {
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Kind(), GetParam().kind);
        EXPECT_EQ(log.Count(LogType::Error), 0);
    }
}

// A class answers to its full name with colons or dots, its short name, or a former name.
INSTANTIATE_TEST_SUITE_P(Names, TypesCreateTest,
                         ::testing::Values(NameCase{"Tavik::Probe::ProbeA", 1}, NameCase{"Tavik.Probe.ProbeA", 1},
                                           NameCase{"ProbeB", 2}, NameCase{"Legacy.OldProbe", 2},
                                           NameCase{"Tavik::Probe::Missing", 0},
                                           NameCase{"Tavik::Probe::BaseProbe", 0},  // abstract
                                           NameCase{"", 0}));

TEST(TypesTest, NamesBasesAndInheritors) {
    const TypeInfo* a = Types::Find<Tavik::Probe::ProbeA>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->fullName, "Tavik::Probe::ProbeA");
    EXPECT_EQ(a->shortName, "ProbeA");
    EXPECT_TRUE(a->IsA(typeid(Component)));
    EXPECT_TRUE(a->IsA(typeid(Tavik::Probe::IReward)));
    EXPECT_TRUE(Types::Find<Tavik::Probe::BaseProbe>()->isAbstract);

    auto inheritors = Types::InheritingFrom<Tavik::Probe::BaseProbe>();
    // The base itself isn't counted, and the checks below also fix the order, ProbeA before
    // ProbeB.
    ASSERT_EQ(inheritors.size(), 2u);
    EXPECT_EQ(inheritors[0]->fullName, "Tavik::Probe::ProbeA");
    EXPECT_EQ(inheritors[1]->fullName, "Tavik::Probe::ProbeB");
    EXPECT_EQ(Types::InheritingFrom<Tavik::Probe::IReward>().size(), 1u);

    // Unregistered classes still have names for log texts.
    struct Local {};
    EXPECT_EQ(Types::ShortName<Engine>(), "Engine");
    EXPECT_EQ(Types::FullName<Engine>(), "engine::Engine");
}

TEST(TypesTest, AddComponentByNameUsesTheRegistryAsAnAllowlist) {
    Engine engine{ClockMode::Manual};
    SceneObject* o = SceneObject::Create("Host");
    LogCapture log;
    EXPECT_NE(dynamic_cast<Tavik::Probe::ProbeA*>(o->AddComponent("Tavik.Probe.ProbeA")), nullptr);
    EXPECT_EQ(o->AddComponent("std::string"), nullptr);
    // The capture covers both calls, so this also proves that the successful one logged no error.
    EXPECT_EQ(log.Count(LogType::Error), 1);
}

}  // namespace
}  // namespace engine
