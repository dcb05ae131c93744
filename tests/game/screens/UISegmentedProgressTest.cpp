// UISegmentedProgress: node, spacer, ..., node cloned from hidden templates (one node at
// least), a new count replacing the old row, and the completed marks of the first nodes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "game/screens/UISegmentedProgress.h"
#include "tests/support/EngineFixture.h"

namespace {

// The two templates are wired up by hand and only SetSegmentCount adds to the row, so what Row()
// reads back is what the component has built.
class UISegmentedProgressTest : public engine::testing::EngineFixture {
protected:
    UISegmentedProgressTest() {
        row = engine::SceneObject::Create("Row");
        engine::SceneObject* node = engine::SceneObject::Create("Node", row->transform());
        engine::SceneObject::Create("Completed", node->transform());
        engine::SceneObject* spacer = engine::SceneObject::Create("Spacer", row->transform());
        engine::SceneObject* holder = engine::SceneObject::Create("Progress");
        // Switched off while the component is added, so both templates are already assigned when
        // it is switched on again.
        holder->SetActive(false);
        progress = holder->AddComponent<UISegmentedProgress>();
        progress->segmentNode = node;
        progress->segmentSpacer = spacer;
        holder->SetActive(true);
    }
    // A derived destructor runs before its base's, so the objects go while the engine fixture
    // still stands.
    ~UISegmentedProgressTest() override { DestroyAllObjects(); }

    // The names of the row's active children, in order.
    std::string Row() const {
        std::string names;
        for (std::size_t i = 0; i < row->childCount(); ++i) {
            const engine::SceneObject* child = row->GetChild(i);
            if (!child->activeSelf()) continue;
            // rfind from position 0 matches a prefix only, so a clone with something appended to
            // its name still reads as N. Any other name reads as S.
            names += (names.empty() ? "" : " ") + std::string(child->name.rfind("Node", 0) == 0 ? "N" : "S");
        }
        return names;
    }

    engine::SceneObject* row = nullptr;
    UISegmentedProgress* progress = nullptr;
};

TEST_F(UISegmentedProgressTest, ARowHasTheCountsNodesWithSpacersBetweenAndAtLeastOneNode) {
    // A template left showing would be counted by Row() as one more N or S.
    EXPECT_FALSE(progress->segmentNode->activeSelf());
    EXPECT_FALSE(progress->segmentSpacer->activeSelf());
    struct Case {
        int count;
        const char* row;
    };
    // The cases share one component, so each also starts from the row of the case before: after
    // the five segments of 3, a count of 0 must leave a single N.
    for (const Case c : {Case{3, "N S N S N"}, Case{0, "N"}, Case{-2, "N"}, Case{1, "N"}, Case{4, "N S N S N S N"}}) {
        progress->SetSegmentCount(c.count);
        EXPECT_EQ(Row(), c.row) << c.count;
        EXPECT_EQ(progress->nodes.size(), static_cast<std::size_t>(std::max(c.count, 1))) << c.count;
        // n nodes have n - 1 spacers between them, so 4 gives 7 segments, and -2, raised to one
        // node, gives 1.
        EXPECT_EQ(progress->spawnedSegments.size(), 2 * progress->nodes.size() - 1) << c.count;
    }
}

TEST_F(UISegmentedProgressTest, TheFirstNodesShowTheirCompletedMark) {
    progress->SetSegmentCount(4);
    // 7 is more than the four nodes: all four marks show, as with 4.
    for (const int completed : {0, 2, 4, 7}) {
        progress->SetCompletedSegments(completed);
        std::vector<bool> marks;
        for (const auto& node : progress->nodes) marks.push_back(node->transform()->Find("Completed")->sceneObject()->activeSelf());
        std::vector<bool> expected;
        for (int i = 0; i < 4; ++i) expected.push_back(i < completed);
        EXPECT_EQ(marks, expected) << completed;
    }
}

}  // namespace
