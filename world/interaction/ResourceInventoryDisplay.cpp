/*
 * Draws the contents of a resource inventory as a grid of small meshes, without creating scene
 * objects for them. Contents are turned into render records when the inventory reports a change or
 * is replaced, and OnLateFrame draws those records from the current transform, so moving the
 * object needs no rebuild. pool_ owns the records, while free_ and inventoryRenderData hold plain
 * pointers into it. Follow and LetGo keep at most one subscription, tied to the component being
 * enabled.
 */
#include "world/interaction/ResourceInventoryDisplay.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Debug.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/animation/TransferAnimation.h"
#include "framework/scene/CameraUtility.h"
#include "world/characters/GameCharacter.h"

ENGINE_REGISTER(ResourceInventoryDisplay, engine::Component);

ResourceInventoryDisplay::~ResourceInventoryDisplay() = default;

void ResourceInventoryDisplay::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("stackMode", stackMode);
    v("columns", columns);
    v("rows", rows);
    v("stacks", stacks);
    v("spacing", spacing);
    v("inventory", inventory);
    v("camera", camera);
    v("maximumDebugMarkers", maximumDebugMarkers);
}

int ResourceInventoryDisplay::capacity() const {
    // StackSize is filled by position as rows, stacks, columns; OnContentsChanged uses the same
    // order, and the two must agree for the limit to fit the layout.
    return static_cast<int>(ObjectStackingUtil::StackSize{rows, stacks, columns}.capacity());
}

engine::Vector3 ResourceInventoryDisplay::SizeObjectToFixedWorldSize(const engine::Mesh& mesh, float maxWorldSize) {
    return TransferAnimation::FindMeshScale(mesh, maxWorldSize);
}

void ResourceInventoryDisplay::OnCreate() {
    // A negative capacity counts as 0 here, because the cast to size_t would turn it into an
    // enormous reservation.
    const int room = std::max(capacity(), 0);
    inventoryRenderData.reserve(static_cast<std::size_t>(room));
    pool_.reserve(static_cast<std::size_t>(room));
    free_.reserve(static_cast<std::size_t>(room));
    for (int i = 0; i < room; ++i) {
        pool_.push_back(std::make_unique<RenderData>());
        free_.push_back(pool_.back().get());
    }
}

void ResourceInventoryDisplay::OnStart() {
    camera = CameraUtility::mainCamera();
    // A character above this object decides the inventory, replacing the one set in the fields
    // even when the character has none. Without such a character the field is kept.
    if (auto* character = sceneObject()->GetComponentInParent<GameCharacter>(true))
        SetInventory(character->resourceInventory.Get());
}

void ResourceInventoryDisplay::OnEnabled() { Follow(); }
void ResourceInventoryDisplay::OnDisabled() { LetGo(); }

void ResourceInventoryDisplay::SetInventory(EntityResourceInventory* newInventory) {
    LetGo();
    inventory = newInventory;
    // While the component is disabled or inactive the inventory is just remembered, and OnEnabled
    // subscribes later. The records are rebuilt either way.
    if (enabled() && sceneObject()->activeInHierarchy()) Follow();
    OnContentsChanged();
}

void ResourceInventoryDisplay::Follow() {
    EntityResourceInventory* shown = inventory.Get();
    // Already following this inventory means there is nothing to do; subscribing again would
    // rebuild the records twice for one change.
    if (!shown || followed_.Get() == shown) return;
    LetGo();
    followed_ = shown;
    subscription_ = shown->onDisplayedContentsChanged.Add(this, [this] { OnContentsChanged(); });
}

void ResourceInventoryDisplay::LetGo() {
    if (EntityResourceInventory* previous = followed_.Get()) previous->onDisplayedContentsChanged.Remove(subscription_);
    followed_ = nullptr;
    subscription_ = {};
}

// The pool grows when the free list runs dry, for example after the grid was enlarged since
// OnCreate. Records are held by unique_ptr, so growing the vector does not move them and earlier
// pointers stay valid.
ResourceInventoryDisplay::RenderData* ResourceInventoryDisplay::TakeRecord() {
    if (free_.empty()) {
        pool_.push_back(std::make_unique<RenderData>());
        return pool_.back().get();
    }
    RenderData* record = free_.back();
    free_.pop_back();
    return record;
}

void ResourceInventoryDisplay::OnContentsChanged() {
    _idx = 1;
    // Records go back to the free list before the inventory is tested, so a null inventory leaves
    // an empty display and no record is lost from the pool.
    for (RenderData* record : inventoryRenderData) free_.push_back(record);
    inventoryRenderData.clear();
    EntityResourceInventory* shown = inventory.Get();
    if (!shown) return;
    const int room = capacity();
    _totalItems = shown->totalItems();
    const ObjectStackingUtil::StackSize size{rows, stacks, columns};
    for (const auto& quantity : shown->displayedContents()) {
        const double amount = quantity->amount();
        // _count restarts for each resource, but _idx runs on, so the next resource continues the
        // stack where the last one ended.
        _count = 0;
        _maxAdd = static_cast<std::int32_t>(amount);
        // When the inventory holds more than the grid can show, a resource's limit is scaled to
        // its share. With room for 100 and 200 items in all, an amount of 50 gives 50 / 200 * 100
        // = 25, and an amount of 3 gives 1.5, floored to 1.
        if (_totalItems > room)
            _maxAdd = static_cast<std::int32_t>(
                std::floor(static_cast<double>(static_cast<float>(amount)) / _totalItems * room));
        ResourceReference kind = quantity->reference();
        Resource* resource = kind.data();
        engine::SceneObject* model = resource ? resource->backpackModel.Get() : nullptr;
        auto* filter = model ? model->GetComponentInChildren<engine::MeshFilter>(true) : nullptr;
        std::shared_ptr<engine::Mesh> mesh = filter ? filter->sharedMesh() : nullptr;
        if (!mesh) continue;  // nothing to draw for it
        auto* renderer = model->GetComponentInChildren<engine::MeshRenderer>(true);
        for (_i = 0; amount > _i; ++_i) {
            // A full grid ends the whole rebuild, so resources later in the list get no place.
            if (static_cast<int>(inventoryRenderData.size()) >= room) return;
            if (_count > _maxAdd) break;
            RenderData* record = TakeRecord();
            record->draw = true;
            record->type = kind;
            record->mesh = mesh;
            // Records are reused, so the materials must be cleared when there is no renderer, or
            // those of an earlier resource would be drawn.
            if (renderer) record->materials = renderer->sharedMaterials();
            else record->materials.clear();
            record->position = ObjectStackingUtil::GetObjectPositon(
                _idx, size, engine::Vector3{0.3f, 0.3f, 0.3f} * resource->backpackModelScale, spacing, stackMode);
            record->offset = resource->backpackModelOffset;
            record->rotation = engine::Quaternion::Euler(resource->backpackModelRotation.x,
                                                         resource->backpackModelRotation.y,
                                                         resource->backpackModelRotation.z);
            // backpackModelScale enters both the cell size above and the mesh scale here, so a
            // larger model also gets a larger cell: at scale 2 the 0.3 cell becomes 0.6.
            record->scale = SizeObjectToFixedWorldSize(*mesh, 0.4f) * resource->backpackModelScale;
            inventoryRenderData.push_back(record);
            ++_idx;
            ++_count;
        }
    }
}

void ResourceInventoryDisplay::OnLateFrame() {
    engine::Camera* viewer = camera.Get();
    if (!viewer) return;
    engine::Transform* self = transform();
    const engine::Quaternion turn = self->rotation();
    const engine::Vector3 up = self->up();
    const engine::Vector3 forward = self->forward();
    const engine::Vector3 right = self->right();
    for (const RenderData* record : inventoryRenderData) {
        if (!record->draw) continue;
        // The grid position goes through the full transform, while the model offset is added along
        // the object's axes afterwards.
        const engine::Vector3 at = self->TransformPoint(record->position) + up * record->offset.y +
                                   forward * record->offset.z + right * record->offset.x;
        const engine::Matrix4x4 matrix = engine::Matrix4x4::TRS(at, turn * record->rotation, record->scale);
        const int subMeshes = std::max(record->mesh->subMeshCount(), 1);
        // One draw per submesh that has a material: 3 submeshes with 2 materials give 2 draws, and
        // a record without materials is not drawn.
        const int draws = std::min(static_cast<int>(record->materials.size()), subMeshes);
        for (int k = 0; k < draws; ++k)
            engine::Graphics::DrawMesh(record->mesh, matrix, record->materials[static_cast<std::size_t>(k)], 0,
                                       viewer, k);
    }
}

