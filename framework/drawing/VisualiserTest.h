#pragma once
// VisualiserTest: a scene component that exercises VisualiserData: it draws `count` copies of
// a mesh at one placement relative to its own object, late in each frame.

#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "framework/drawing/VisualiserData.h"

class VisualiserTest : public engine::Component {
public:
    engine::Vector3 objectPosition;
    engine::Vector3 objectSize;
    // Euler angles in degrees.
    engine::Vector3 objectRotation;
    std::shared_ptr<engine::Mesh> objectMesh;
    std::vector<std::shared_ptr<engine::Material>> objectMaterials;
    int count = 10;
    VisualiserData::MeshData meshData;
    std::vector<VisualiserData::PositionData> positionData;

    void OnEnabled() override;
    void OnLateFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};
