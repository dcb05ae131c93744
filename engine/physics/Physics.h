#pragma once
// Physics: the engine's physics scene as the game sees it: the simulation switch and step,
// gravity, the layer matrix, and the queries.
//
// Sections: hit records; settings and stepping; the layer matrix; queries; for the components.
//
// Every query and every step first pushes the current transforms of the physics components into
// the simulation, so queries answer for the scene as it stands, also while automatic simulation
// is off. Results come in a fixed order: by distance, then by the colliders' creation order.
// Main thread only.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"

namespace engine {

class Collider;
class RigidBody;
class SceneObject;
class FloorOpening;
class FixedJoint;
class PhysicsWorld;

// ---- Hit records ----

// Whether a query sees trigger colliders. UseGlobal follows Physics::queriesHitTriggers.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// One query answer. The pointers are valid during the call that got them; keep a Ref<Collider>
// to hold on to one for longer. A miss leaves a zero point and normal and no collider.
struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    RigidBody* rigidbody = nullptr;
};

class Physics {
public:
    static constexpr int kAllLayers = -1;
    static constexpr int kIgnoreRaycastLayer = 1 << 2;
    static constexpr int kDefaultRaycastLayers = ~kIgnoreRaycastLayer;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // ---- Settings and stepping ----
    // When on, every fixed step of the frame loop simulates and reports trigger contacts; when
    // off, nothing moves and no trigger fires until Simulate is called.
    static inline bool autoSimulation = true;
    // Whether queries see triggers when they ask with QueryTriggerInteraction::UseGlobal.
    static inline bool queriesHitTriggers = true;

    static Vector3 gravity();
    static void SetGravity(Vector3 value);

    // One step of `dt` seconds: push transforms, simulate, write bodies back, report triggers.
    static void Simulate(float dt);
    // The frame loop's fixed step: Simulate when automatic simulation is on.
    static void FixedStep(float dt);
    // Pushes every physics component's transform and settings into the simulation.
    static void SyncTransforms();

    // While one lives, queries answer on the world as it was last pushed instead of pushing the
    // whole scene before each one: for many queries against things that stand still while the
    // caller moves others. The caller pushes what it asks about (a collider's `bounds()` pushes
    // that collider); a layout's free-cell casts meet only walls and blockers, and the copies
    // it places join the simulation where they were placed at the next step. Batches may nest.
    class QueryBatch {
    public:
        QueryBatch();
        ~QueryBatch();
        QueryBatch(const QueryBatch&) = delete;
        QueryBatch& operator=(const QueryBatch&) = delete;
    };

    // ---- The layer matrix ----
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    // ---- Queries ----
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                                              int layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                              int layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // A sphere swept from `origin` along `direction`.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // A box of `halfExtents`, turned by `orientation`, swept from `center` along `direction`.
    static bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit& hit,
                        Quaternion orientation = Quaternion::identity(), float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction,
                        Quaternion orientation = Quaternion::identity(), float maxDistance = kInfinity,
                        int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Colliders that touch or lie within the sphere, nearest first.
    static std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = kAllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same into the caller's buffer, nearest first; returns how many were written (never
    // more than the buffer holds). Allocates nothing once warm.
    static int OverlapSphereNonAlloc(Vector3 center, float radius, std::span<Collider*> results,
                                     int layerMask = kAllLayers,
                                     QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(Vector3 center, float radius, int layerMask = kDefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // ---- For the components ----
    // The simulation behind the components; they register themselves while they live.
    static PhysicsWorld& World();
    // The layer whose colliders count as floor for the floor openings ("Floor"). Inline, as
    // every collider asks at every push.
    static int FloorLayer() {
        if (floorLayer_ == kFloorLayerUnknown) LookUpFloorLayer();
        return floorLayer_;
    }
    // The live body a collider on `object` moves with (the nearest on it or a parent), or none.
    static RigidBody* BodyFor(const SceneObject* object);
    static void Register(Collider* collider);
    static void Unregister(Collider* collider);
    static void Register(RigidBody* body);
    static void Unregister(RigidBody* body);
    // The set of live bodies changed (one came or went, or became live or not): colliders look
    // for their body again. BodyVersion changes with every such change.
    static void BodiesChanged() { ++bodyVersion_; }
    static uint64_t BodyVersion() { return bodyVersion_; }
    static void Register(FloorOpening* opening);
    static void Unregister(FloorOpening* opening);
    static void Register(FixedJoint* joint);
    static void Unregister(FixedJoint* joint);

private:
    static constexpr int kFloorLayerUnknown = -2;
    static void LookUpFloorLayer();
    static inline int floorLayer_ = kFloorLayerUnknown;
    static inline uint64_t bodyVersion_ = 1;
};

}  // namespace engine
