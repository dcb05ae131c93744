/*
 * Builds a row by cloning two templates beside themselves and marks its leading nodes as
 * completed. spawnedSegments holds every clone for clean-up, while nodes holds just the ones that
 * can be completed, in row order. A rebuild makes fresh clones, so completion has to be set after
 * the count.
 */
#include "game/screens/UISegmentedProgress.h"

#include <algorithm>

#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"

ENGINE_REGISTER(UISegmentedProgress, engine::Component);

void UISegmentedProgress::OnCreate() {
    for (engine::SceneObject* original : {segmentNode.Get(), segmentSpacer.Get()})
        if (original) original->SetActive(false);
}

// Clones are switched on because OnCreate turned the templates off. A missing template yields
// null, so a row without a spacer template still gets its nodes.
engine::SceneObject* UISegmentedProgress::Spawn(const engine::Ref<engine::SceneObject>& original) {
    if (!original) return nullptr;
    engine::SceneObject* copy = engine::Instantiate(original.Get(), original->transform()->parent());
    copy->SetActive(true);
    spawnedSegments.emplace_back(copy);
    return copy;
}

void UISegmentedProgress::MakeSegments() {
    for (const engine::Ref<engine::SceneObject>& made : spawnedSegments)
        if (made) engine::Destroy(made.Get());
    spawnedSegments.clear();
    nodes.clear();
    // Zero or a negative count still gives one node. A count of 4 gives 4 nodes and 3 spacers.
    const int count = std::max(numSegments, 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0) Spawn(segmentSpacer);
        if (engine::SceneObject* node = Spawn(segmentNode)) nodes.emplace_back(node);
    }
}

void UISegmentedProgress::SetSegmentCount(int count) {
    numSegments = count;
    MakeSegments();
}

// A count of zero or less clears every mark, and one beyond the row's length sets them all. Nodes
// without a "Completed" child are skipped.
void UISegmentedProgress::SetCompletedSegments(int count) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        engine::SceneObject* node = nodes[i].Get();
        if (!node) continue;
        if (engine::Transform* completed = node->transform()->Find("Completed"))
            completed->sceneObject()->SetActive(static_cast<int>(i) < count);
    }
}

void UISegmentedProgress::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("segmentNode", segmentNode);
    v("segmentSpacer", segmentSpacer);
    v("numSegments", numSegments);
}
