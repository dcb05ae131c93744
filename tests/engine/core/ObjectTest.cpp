#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Ref.h"

namespace engine {
namespace {

struct Thing : Object {};

TEST(RefTest, ReadsAsNoneOnceTheObjectIsGoneEvenWhenItsSlotIsReused) {
    auto first = std::make_unique<Thing>();
    Ref<Thing> ref(first.get());
    EXPECT_TRUE(ref);
    EXPECT_EQ(ref.Get(), first.get());
    first.reset();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(ref == nullptr);

    auto second = std::make_unique<Thing>();  // takes the freed slot with a new generation
    EXPECT_FALSE(ref);
    Ref<Object> other(second.get());
    EXPECT_TRUE(other);
}

TEST(RefTest, InstanceIdsAreUniqueAndDefaultRefIsNone) {
    Thing a, b;
    EXPECT_NE(a.GetInstanceID(), b.GetInstanceID());
    EXPECT_FALSE(Ref<Thing>());
    EXPECT_TRUE(Ref<Thing>(&a).As<Object>());
}

struct Counter : Object {
    int value = 0;
};

TEST(RefDeathTest, DebugBuildsStopWhenADeadRefIsDereferenced) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled out of this build";
#else
    auto counter = std::make_unique<Counter>();
    Ref<Counter> ref(counter.get());
    ref->value = 1;
    (*ref).value = 2;
    EXPECT_EQ(counter->value, 2);
    counter.reset();
    EXPECT_DEATH((void)ref->value, "dereferenced");
    EXPECT_DEATH((void)(*ref).value, "dereferenced");
    EXPECT_DEATH((void)Ref<Counter>()->value, "dereferenced");
#endif
}

}  // namespace
}  // namespace engine
