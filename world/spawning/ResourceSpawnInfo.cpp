/*
 * Places produced units and picks their models, with one strategy object per way of placing.
 * ResourceSpawnInfoReference holds all four strategies by value and hands out the chosen one
 * through info(), so the caller works with the base type. The two ray strategies share a path:
 * draw a sample, cast through CastOrWarn, move to the hit, turn through TurnByAxis, then apply the
 * offsets. The spots strategy also replaces the model step, and its Initialize must run for the
 * authored spots to be hidden. A missing reference is reported through ErrorOnce, but the fallback
 * placement still happens for each unit.
 */
#include "world/spawning/ResourceSpawnInfo.h"

#include "engine/log/Debug.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/text/Format.h"
#include "framework/data/ResourceUtility.h"
#include "framework/scene/GameUtil.h"

namespace Tavik::Core {

namespace {

// Layer 3 gives 8. A layer outside 0 to 31 gives an empty mask, because shifting by a negative
// count or by the full width is undefined; the unsigned 1 keeps layer 31 clear of signed overflow.
int MaskOf(std::int32_t layer) { return layer >= 0 && layer < 32 ? static_cast<int>(1u << layer) : 0; }

// The ray's answer, or none with a warning: the caller keeps the unit at its sample point.
bool CastOrWarn(engine::Vector3 origin, engine::Vector3 direction, float length, std::int32_t layer,
                engine::RaycastHit& hit, const char* strategy) {
    if (engine::Physics::Raycast(origin, direction, hit, length, MaskOf(layer))) return true;
    engine::Debug::LogWarning(engine::Format("{0}: the ray found no ground on layer {1}; the unit stays at its sample point",
                                             strategy, layer));
    return false;
}

}  // namespace

// ---- 1. ResourceSpawnInfo -----------------------------------------------------------------

void ResourceSpawnInfo::Fields(engine::FieldVisitor& v) { v("modelSelection", modelSelection); }

engine::SceneObject* ResourceSpawnInfo::SpawnModel(int, ResourceReference resource) {
    return modelSelection == ModelSelection::RANDOMISED_MODEL ? ResourceUtility::SpawnResourceRandomWorldModel(resource)
                                                               : ResourceUtility::SpawnResourceMainModel(resource);
}

void ResourceSpawnInfo::SetSpawnLocation(engine::SceneObject* unit, engine::Vector3, int) {
    if (unit) unit->transform()->SetPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
}

void ResourceSpawnInfo::ErrorOnce(const char* message) {
    // The flag belongs to the strategy object, not to the message: after one error, later ones
    // from the same object stay silent whatever their text.
    if (errorLogged_) return;
    errorLogged_ = true;
    engine::Debug::LogError(message);
}

engine::Quaternion ResourceSpawnInfo::LookOrKeep(engine::Vector3 forward, engine::Vector3 up,
                                                 engine::Quaternion current) {
    constexpr float kTiny = 1e-5f;
    if (forward.magnitude() <= kTiny || up.magnitude() <= kTiny) return current;
    // The cross product of two unit vectors has the length of the sine of their angle, so the test
    // does not depend on the input lengths: forward (0, 2, 0) with up (0, 1, 0) gives 0 and keeps
    // the current rotation.
    if (engine::Vector3::Cross(forward.normalized(), up.normalized()).magnitude() <= kTiny) return current;
    return engine::Quaternion::LookRotation(forward, up);
}

void ResourceSpawnInfo::TurnByAxis(engine::Transform* unit, int axis, engine::Vector3 normal, engine::Vector3 facing) {
    // The normal and the facing swap roles between the two axes. On flat ground axis 1 keeps the
    // unit upright and only turns it about the vertical, while axis 2 points its forward straight
    // up.
    if (axis == 2) unit->SetRotation(LookOrKeep(normal, facing, unit->rotation()));
    else if (axis == 1) unit->SetRotation(LookOrKeep(facing, normal, unit->rotation()));
}

// ---- 2. The four strategies ---------------------------------------------------------------

void ResourceSpawnInfoPoint::Fields(engine::FieldVisitor& v) {
    ResourceSpawnInfo::Fields(v);
    v("point", point);
}

void ResourceSpawnInfoPoint::SetSpawnLocation(engine::SceneObject* unit, engine::Vector3 sourceLocation, int) {
    if (!unit) return;
    if (!point) {
        ErrorOnce("The point spawn strategy has no point: units are placed at the spawner");
        unit->transform()->SetPosition(sourceLocation);
        return;
    }
    // Only the position is written, so the unit keeps its rotation, whereas the spots strategy
    // copies the spot's rotation too.
    unit->transform()->SetPosition(point->position());
}

void ResourceSpawnInfoRaycastCircle::Fields(engine::FieldVisitor& v) {
    ResourceSpawnInfo::Fields(v);
    v("radius", radius);
    v("rayHeight", rayHeight);
    v("layer", layer);
    v("modelUpAxis", modelUpAxis);
    v("positionModelOnFloor", positionModelOnFloor);
    v("hitNormalOffset", hitNormalOffset);
    v("worldYOffset", worldYOffset);
}

void ResourceSpawnInfoRaycastCircle::SetSpawnLocation(engine::SceneObject* unit, engine::Vector3 sourceLocation,
                                                      int) {
    if (!unit) return;
    engine::Transform* t = unit->transform();
    // Separate statements fix the order of the draws; written as constructor arguments, their
    // evaluation order would be unspecified and a seeded run could place units differently.
    const float rx = engine::Random::Range(-radius, radius);
    const float rz = engine::Random::Range(-radius, radius);
    const engine::Vector3 sample = sourceLocation + engine::Vector3(rx, 0, rz);
    engine::RaycastHit hit;
    // The ray starts rayHeight above the sample and ends the same distance below it: with a height
    // of 5 and a spawner at y 2 it covers y 7 down to y -3, and ground outside that span is a
    // miss.
    if (!CastOrWarn(sample + engine::Vector3(0, rayHeight, 0), {0, -1, 0}, 2 * rayHeight, layer, hit,
                    "The circle spawn strategy")) {
        t->SetPosition(sample);
        return;
    }
    t->SetPosition(hit.point);
    const float a = engine::Random::Range(-radius, radius);
    const float b = engine::Random::Range(-radius, radius);
    TurnByAxis(t, static_cast<int>(modelUpAxis), hit.normal, {a, 0, b});
    // This may move the unit, so the offsets below read the position again and add to what it
    // leaves.
    if (positionModelOnFloor) GameUtil::PositionObjectOnFloor(unit, hit.point);
    // A positive offset moves against the normal, into the surface: 0.2 on flat ground lowers the
    // unit by 0.2. The next offset lowers it along world Y whatever the slope.
    t->SetPosition(t->position() - hit.normal * hitNormalOffset);
    t->SetPosition(t->position() - engine::Vector3(0, worldYOffset, 0));
}

void ResourceSpawnInfoRaycastSphere::Fields(engine::FieldVisitor& v) {
    ResourceSpawnInfo::Fields(v);
    v("sphere", sphere);
    v("useOnlyTopHalf", useOnlyTopHalf);
    v("layer", layer);
    v("modelUpAxis", modelUpAxis);
    v("hitNormalOffset", hitNormalOffset);
    v("debug", debug);
}

void ResourceSpawnInfoRaycastSphere::SetSpawnLocation(engine::SceneObject* unit, engine::Vector3 sourceLocation,
                                                      int) {
    if (!unit) return;
    engine::Transform* t = unit->transform();
    if (!sphere) {
        ErrorOnce("The sphere spawn strategy has no sphere: units are placed at the spawner");
        t->SetPosition(sourceLocation);
        return;
    }
    const engine::Vector3 c = sphere->transform()->position() + sphere->center();
    const float r = sphere->radius();
    engine::Vector3 d = engine::Random::onUnitSphere() * r;
    // A lower sample is mirrored instead of drawn again, so (1, -2, 0) becomes (1, 2, 0) and each
    // unit uses the same number of draws.
    if (useOnlyTopHalf && d.y < 0) d.y = -d.y;
    // A radius near zero leaves no direction to normalize, so the zero vector is passed instead.
    const engine::Vector3 direction = d.magnitude() > 1e-5f ? (d * -1.0f).normalized() : engine::Vector3::zero();
    engine::RaycastHit hit;
    // The length r ends the ray at the centre: with r 4 and the sample straight above, it covers
    // the 4 units from the top down to the centre and does not reach surfaces on the far side.
    if (!CastOrWarn(c + d, direction, r, layer, hit, "The sphere spawn strategy")) {
        t->SetPosition({c.x + d.x, sourceLocation.y, c.z + d.z});
        return;
    }
    t->SetPosition(hit.point);
    // Whole numbers of [-1, 1): each is -1 or 0.
    const float a = static_cast<float>(engine::Random::Range(-1, 1));
    const float b = static_cast<float>(engine::Random::Range(-1, 1));
    // When both draws are 0 the facing is the zero vector, and LookOrKeep then leaves the rotation
    // as it was.
    TurnByAxis(t, static_cast<int>(modelUpAxis), hit.normal, {a, 0, b});
    t->SetPosition(t->position() - hit.normal * hitNormalOffset);
}

void ResourceSpawnInfoSpots::Fields(engine::FieldVisitor& v) {
    ResourceSpawnInfo::Fields(v);
    v("useSpotsAsResourceModels", useSpotsAsResourceModels);
    v("spots", spots);
}

engine::Transform* ResourceSpawnInfoSpots::SpotOf(int index) const {
    if (spots.empty() || index < 0) return nullptr;
    // Slots beyond the list wrap round: with 3 spots, index 4 gives spot 1. The chosen entry can
    // itself be unset, so callers test the result even when the list is not empty.
    return spots[static_cast<std::size_t>(index) % spots.size()].Get();
}

void ResourceSpawnInfoSpots::Initialize() {
    if (!useSpotsAsResourceModels) return;
    for (const auto& spot : spots)
        if (spot) spot->sceneObject()->SetActive(false);
}

engine::SceneObject* ResourceSpawnInfoSpots::SpawnModel(int index, ResourceReference resource) {
    if (!useSpotsAsResourceModels) return ResourceSpawnInfo::SpawnModel(index, resource);
    engine::Transform* spot = SpotOf(index);
    if (!spot) {
        ErrorOnce("The spots spawn strategy has no spot for a unit: it is placed at the spawner");
        return ResourceSpawnInfo::SpawnModel(index, resource);
    }
    engine::SceneObject* copy = engine::Instantiate(spot->sceneObject());
    copy->transform()->SetLocalPositionAndRotation(engine::Vector3::zero(), engine::Quaternion::identity());
    // The source was switched off by Initialize and a copy takes over that state, so without this
    // the unit would stay hidden.
    copy->SetActive(true);
    return copy;
}

void ResourceSpawnInfoSpots::SetSpawnLocation(engine::SceneObject* unit, engine::Vector3 sourceLocation, int index) {
    if (!unit) return;
    engine::Transform* spot = SpotOf(index);
    if (!spot) {
        ErrorOnce("The spots spawn strategy has no spot for a unit: it is placed at the spawner");
        unit->transform()->SetPosition(sourceLocation);
        return;
    }
    unit->transform()->SetPositionAndRotation(spot->position(), spot->rotation());
}

// ---- 3. ResourceSpawnInfoReference --------------------------------------------------------

void ResourceSpawnInfoReference::Fields(engine::FieldVisitor& v) {
    v("type", type);
    v("spawnCircle", spawnCircle);
    v("spawnSphere", spawnSphere);
    v("spawnSpots", spawnSpots);
    v("spawnPoint", spawnPoint);
}

// The pointer leads into this object, which keeps ownership: it must not be deleted or used after
// the reference record is gone, and changing `type` later does not redirect it.
ResourceSpawnInfo* ResourceSpawnInfoReference::info() {
    switch (type) {
        case Type::RAYCASTED_CIRCLE: return &spawnCircle;
        case Type::RAYCASTED_SPHERE: return &spawnSphere;
        case Type::SPOTS: return &spawnSpots;
        case Type::POINT: return &spawnPoint;
    }
    return nullptr;
}

std::span<const engine::EnumEntry> EnumNamesOf(ResourceSpawnInfo::ModelSelection) {
    // Static storage is required here, because the returned span only points at the entries and
    // outlives the call.
    static constexpr engine::EnumEntry names[] = {{"DEFAULT_MODEL", 0}, {"RANDOMISED_MODEL", 1}};
    return names;
}
std::span<const engine::EnumEntry> EnumNamesOf(ResourceSpawnInfoRaycastCircle::Axis) {
    static constexpr engine::EnumEntry names[] = {{"X", 0}, {"Y", 1}, {"Z", 2}};
    return names;
}
std::span<const engine::EnumEntry> EnumNamesOf(ResourceSpawnInfoReference::Type) {
    static constexpr engine::EnumEntry names[] = {
        {"RAYCASTED_CIRCLE", 0}, {"RAYCASTED_SPHERE", 1}, {"SPOTS", 2}, {"POINT", 3}};
    return names;
}

}  // namespace Tavik::Core
