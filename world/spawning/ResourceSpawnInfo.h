#pragma once
// ResourceSpawnInfo: where and how a resource spawner places each unit it produces, and which
// model the unit shows. Four strategies: a fixed point, the ground under a random spot of a
// circle (a square in fact: both offsets are drawn on their own), a surface found by a ray cast
// inward from a random spot of a sphere, and a list of authored spots. ResourceSpawnInfoReference
// keeps one of each, configured, and the choice between them.
//
// Sections:
//   1. ResourceSpawnInfo (the base record)
//   2. The four strategies
//   3. ResourceSpawnInfoReference
//
// Failures keep the unit sensible instead of dropping it at the world origin:
//   - a ray that hits nothing puts the unit at the sample point at the spawner's height and
//     keeps its rotation (a warning per miss);
//   - a turn whose forward or up is zero, or whose two are parallel, keeps the rotation;
//   - a strategy missing its point, sphere or spots puts the unit at the spawner's position
//     and gives the resource's own model (one error per strategy).
//
// Random draws, in order: the circle draws rx, rz, then a, b after a hit; the sphere draws the
// direction on the unit sphere, then a, b (each of -1 and 0) after a hit.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/types/Fields.h"
#include "framework/data/Resource.h"

namespace engine {
class SceneObject;
class SphereCollider;
class Transform;
}  // namespace engine

namespace Tavik::Core {

class BaseResourceSpawner;

// ---- 1. ResourceSpawnInfo -----------------------------------------------------------------

class ResourceSpawnInfo {
public:
    enum class ModelSelection : std::int32_t { DEFAULT_MODEL = 0, RANDOMISED_MODEL = 1 };

    ModelSelection modelSelection = ModelSelection::DEFAULT_MODEL;

    virtual ~ResourceSpawnInfo() = default;
    virtual void Fields(engine::FieldVisitor& v);

    virtual int suggestedMaxSpawn() const { return 0; }
    virtual void Initialize() {}
    // A new model for the unit of slot `index`: the resource's first world model, or a random
    // one of them.
    virtual engine::SceneObject* SpawnModel(int index, ResourceReference resource);
    // Base: the world origin, no rotation.
    virtual void SetSpawnLocation(engine::SceneObject* unit, engine::Vector3 sourceLocation, int index);
    // Editor drawing; nothing runs headless.
    virtual void OnDrawDebug(BaseResourceSpawner*) {}
    virtual void OnDrawDebugSelected(BaseResourceSpawner*) {}

protected:
    // Logs `message` as an error the first time only.
    void ErrorOnce(const char* message);
    // The look rotation of forward and up, or `current` when it is undefined.
    static engine::Quaternion LookOrKeep(engine::Vector3 forward, engine::Vector3 up, engine::Quaternion current);
    // The raycast strategies' turn by the model's up axis (0 X, 1 Y, 2 Z): Z looks along the
    // normal with `facing` up, Y along `facing` with the normal up, X keeps the rotation.
    static void TurnByAxis(engine::Transform* unit, int axis, engine::Vector3 normal, engine::Vector3 facing);

private:
    bool errorLogged_ = false;
};

// ---- 2. The four strategies ---------------------------------------------------------------

class ResourceSpawnInfoPoint : public ResourceSpawnInfo {
public:
    engine::Ref<engine::Transform> point;

    void Fields(engine::FieldVisitor& v) override;
    void SetSpawnLocation(engine::SceneObject* unit, engine::Vector3 sourceLocation, int index) override;
};

class ResourceSpawnInfoRaycastCircle : public ResourceSpawnInfo {
public:
    enum class Axis : std::int32_t { X = 0, Y = 1, Z = 2 };

    float radius = 5.0f;
    float rayHeight = 5.0f;
    std::int32_t layer = 0;
    Axis modelUpAxis = Axis::Y;
    bool positionModelOnFloor = false;
    float hitNormalOffset = 0.0f;
    float worldYOffset = 0.0f;

    void Fields(engine::FieldVisitor& v) override;
    void SetSpawnLocation(engine::SceneObject* unit, engine::Vector3 sourceLocation, int index) override;
};

class ResourceSpawnInfoRaycastSphere : public ResourceSpawnInfo {
public:
    using Axis = ResourceSpawnInfoRaycastCircle::Axis;

    engine::Ref<engine::SphereCollider> sphere;
    bool useOnlyTopHalf = true;
    std::int32_t layer = 0;
    Axis modelUpAxis = Axis::Y;
    float hitNormalOffset = 0.0f;
    bool debug = false;

    void Fields(engine::FieldVisitor& v) override;
    void SetSpawnLocation(engine::SceneObject* unit, engine::Vector3 sourceLocation, int index) override;
};

class ResourceSpawnInfoSpots : public ResourceSpawnInfo {
public:
    bool useSpotsAsResourceModels = true;
    std::vector<engine::Ref<engine::Transform>> spots;

    void Fields(engine::FieldVisitor& v) override;
    int suggestedMaxSpawn() const override { return static_cast<int>(spots.size()); }
    // Hides the spots when they serve as the models.
    void Initialize() override;
    // A copy of the slot's spot, at zero local placement and switched on, when the spots serve
    // as the models.
    engine::SceneObject* SpawnModel(int index, ResourceReference resource) override;
    void SetSpawnLocation(engine::SceneObject* unit, engine::Vector3 sourceLocation, int index) override;

private:
    // The spot of slot `index` (index modulo the number of spots); none without spots.
    engine::Transform* SpotOf(int index) const;
};

// ---- 3. ResourceSpawnInfoReference --------------------------------------------------------

class ResourceSpawnInfoReference {
public:
    enum class Type : std::int32_t { RAYCASTED_CIRCLE = 0, RAYCASTED_SPHERE = 1, SPOTS = 2, POINT = 3 };

    Type type = Type::RAYCASTED_CIRCLE;
    ResourceSpawnInfoRaycastCircle spawnCircle;
    ResourceSpawnInfoRaycastSphere spawnSphere;
    ResourceSpawnInfoSpots spawnSpots;
    ResourceSpawnInfoPoint spawnPoint;

    void Fields(engine::FieldVisitor& v);
    // The strategy of the chosen type; none for any other value.
    ResourceSpawnInfo* info();
};

std::span<const engine::EnumEntry> EnumNamesOf(ResourceSpawnInfo::ModelSelection);
std::span<const engine::EnumEntry> EnumNamesOf(ResourceSpawnInfoRaycastCircle::Axis);
std::span<const engine::EnumEntry> EnumNamesOf(ResourceSpawnInfoReference::Type);

}  // namespace Tavik::Core
