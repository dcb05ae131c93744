#pragma once
// ResourceInventoryDisplay: a character's backpack drawn as a 3D stack of small models on the
// character, one model per unit of the displayed book, so it follows the flying units one by
// one. The records are rebuilt on every change of the displayed book, recycled through a free
// list sized to the capacity (nothing is allocated once warm), and drawn every late frame
// without scene objects.
//
// Over capacity each resource gets its share of the capacity plus one model, in inventory
// order, until the capacity is reached: 100 and 44 units in 72 places give 51 and 21.
//
// The display follows its inventory while enabled: it subscribes on enable and on a new
// inventory, and lets go on disable. A resource without a backpack model, or a display
// without a camera, draws nothing.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "framework/data/EntityResourceInventory.h"
#include "framework/data/Resource.h"
#include "framework/drawing/ObjectStackingUtil.h"

namespace engine {
class Camera;
class Material;
class Mesh;
}  // namespace engine

class ResourceInventoryDisplay : public engine::Component {
public:
    // One model to draw.
    struct RenderData {
        bool draw = true;
        ResourceReference type;
        std::shared_ptr<engine::Mesh> mesh;
        std::vector<std::shared_ptr<engine::Material>> materials;
        engine::Vector3 position;  // local offset in the stack
        engine::Vector3 offset;
        engine::Quaternion rotation;
        engine::Vector3 scale;
    };

    ObjectStackingUtil::StackMode stackMode = ObjectStackingUtil::StackMode::UPWARDS_SIDEWAYS_BACKWARDS;
    std::int32_t columns = 3;
    std::int32_t rows = 2;
    std::int32_t stacks = 12;
    engine::Vector3 spacing{0.2f, 0.2f, 0.2f};
    engine::Ref<EntityResourceInventory> inventory;
    engine::Ref<engine::Camera> camera;
    // The records drawn, in stack order.
    std::vector<RenderData*> inventoryRenderData;
    std::int32_t maximumDebugMarkers = 100;

    ~ResourceInventoryDisplay() override;
    void Fields(engine::FieldVisitor& v) override;

    // rows x stacks x columns.
    int capacity() const;

    // Rebuilds the records from the displayed book.
    virtual void OnContentsChanged();
    void OnLateFrame() override;
    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnStart() override;
    virtual void SetInventory(EntityResourceInventory* newInventory);

    // The uniform scale that brings the mesh's dominant side to `maxWorldSize` (a flat or empty
    // mesh keeps scale 1).
    static engine::Vector3 SizeObjectToFixedWorldSize(const engine::Mesh& mesh, float maxWorldSize);

private:
    RenderData* TakeRecord();
    void Follow();
    void LetGo();

    std::vector<std::unique_ptr<RenderData>> pool_;
    std::vector<RenderData*> free_;
    engine::Ref<EntityResourceInventory> followed_;
    engine::Subscription subscription_;
    std::int32_t _idx = 1;
    std::int32_t _count = 0;
    std::int32_t _maxAdd = 0;
    std::int32_t _i = 0;
    double _totalItems = 0;
};
