// Component snapshots taken inside one another (a handler that sends another event): each
// keeps its own handles however many deeper ones come and go, and a component destroyed after
// the snapshot reads as gone.

#include "engine/scene/ComponentSnapshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"

namespace engine {
namespace {

struct Marker : Component {};

TEST(ComponentSnapshotTest, NestedSnapshotsKeepTheirOwnHandles) {
    Engine engine(ClockMode::Manual);
    SceneObject* outer = SceneObject::Create("outer");
    outer->AddComponent<Marker>();
    outer->AddComponent<Marker>();
    SceneObject* inner = SceneObject::Create("inner");
    inner->AddComponent<Marker>();

    ComponentSnapshot first;
    first.Add(outer);
    // Deeper and deeper snapshots, more than the pool has made so far.
    std::function<void(int)> nest = [&](int depth) {
        if (depth == 0) return;
        ComponentSnapshot deeper;
        deeper.Add(inner);
        deeper.Add(outer);
        EXPECT_EQ(deeper.size(), inner->componentCount() + outer->componentCount());
        nest(depth - 1);
    };
    nest(8);
    // The object's transform comes first, then its two markers.
    ASSERT_EQ(first.size(), outer->componentCount());
    std::vector<Component*> seen, expected;
    for (const Ref<Component>& c : first) seen.push_back(c.Get());
    for (std::size_t i = 0; i < outer->componentCount(); ++i) expected.push_back(outer->GetComponentAt(i));
    EXPECT_EQ(seen, expected);

    DestroyImmediate(outer);
    for (const Ref<Component>& c : first) EXPECT_FALSE(c);
    DestroyImmediate(inner);
}

}  // namespace
}  // namespace engine
