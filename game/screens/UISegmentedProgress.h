#pragma once
// UISegmentedProgress: a row of progress nodes with spacers between them, cloned from two
// hidden templates, of which the first `count` show their "Completed" child.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"

class UISegmentedProgress : public engine::Component {
public:
    engine::Ref<engine::SceneObject> segmentNode;
    engine::Ref<engine::SceneObject> segmentSpacer;
    std::vector<engine::Ref<engine::SceneObject>> spawnedSegments;
    std::vector<engine::Ref<engine::SceneObject>> nodes;
    std::int32_t numSegments = 4;

    void OnCreate() override;

    void SetSegmentCount(int count);
    void SetCompletedSegments(int count);
    // Replaces the row with node, spacer, node, ..., node: `numSegments` nodes, at least one.
    void MakeSegments();

    void Fields(engine::FieldVisitor& v) override;

private:
    engine::SceneObject* Spawn(const engine::Ref<engine::SceneObject>& original);
};
