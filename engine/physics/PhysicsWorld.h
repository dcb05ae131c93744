#pragma once
// PhysicsWorld: the Bullet simulation behind the engine's physics components, on plain math.
//
// Sections: shapes; colliders and bodies; openings and joints; the world (records, stepping,
// trigger pairs, queries).
//
// The components (RigidBody, the colliders, FloorOpening, FixedJoint, CharacterMover) each own
// one record here and push their scene state into it before a step or a query; the world knows
// nothing of scene objects. Records are owned by the world and stay valid until removed.
//
// Rules the world adds to Bullet:
// - Collisions between bodies follow the layer matrix of the body's layer (the layer of the
//   object that carries the body); queries follow each collider's own layer.
// - Triggers never push anything; their overlaps are found after each step by a narrow-phase
//   test of every trigger against what its bounds touch, and a pair counts only when at least
//   one side belongs to a body (a character mover counts as one).
// - A dynamic body whose horizontal extent fits inside a floor opening and whose centre lies in
//   it does not collide with floor colliders while that holds; a body is woken when that
//   starts or stops holding for it, and for nothing else an opening does.
// - Drag and forces are applied by the world before each step, in the engine's own terms:
//   velocity *= max(0, 1 - drag * dt); Bullet's own damping stays at zero.
// - An empty world rebuilds its Bullet objects, so that two runs that build the same scene from
//   nothing give the same results.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// ---- Shapes ----

enum class PhysicsShapeType { Box, Sphere, Capsule, ConvexHull };

// A collider's shape in its own frame, with the object's scale already applied.
struct PhysicsShapeDesc {
    PhysicsShapeType type = PhysicsShapeType::Box;
    btVector3 halfExtents{0.5f, 0.5f, 0.5f};  // box
    btScalar radius = 0.5f;                   // sphere, capsule
    btScalar height = 2.0f;                   // capsule, end to end
    int axis = 1;                             // capsule: 0 x, 1 y, 2 z
    std::vector<btVector3> points;            // convex hull

    bool operator==(const PhysicsShapeDesc& other) const;
};

// ---- Colliders and bodies ----

struct PhysicsBody;

struct PhysicsCollider {
    void* owner = nullptr;   // the component this record stands for
    uint64_t serial = 0;     // creation order: ties in every ordered result
    int layer = 0;
    bool isTrigger = false;
    bool isFloor = false;    // a floor opening lets fitting bodies through this collider
    bool inWorld = false;    // taking part in the simulation and the queries
    PhysicsShapeDesc shape;
    // World pose of the shape's frame (the collider's centre offset included, no scale).
    btTransform pose = btTransform::getIdentity();
    // The body this collider moves with. A solid collider is part of the body's compound shape
    // (or is the body's shape, when it is the only one and sits at the body's centre);
    // a trigger keeps its own object and uses the body only for the pair rule and for reports.
    PhysicsBody* body = nullptr;
    // Pose of the shape's frame relative to the body's object pose (solid colliders of a body).
    btTransform localInBody = btTransform::getIdentity();

    // Managed by the world.
    std::unique_ptr<btCollisionShape> btShape;
    std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
    int childIndex = -1;                        // index in the body's compound shape
    PhysicsBody* attachedTo = nullptr;          // the body whose compound holds it
    // What the Bullet side was last built from.
    PhysicsShapeDesc builtShape;
    bool shapeBuilt = false;
    bool builtTrigger = false;
    int builtLayer = 0;
    btTransform builtLocalInBody = btTransform::getIdentity();
};

enum PhysicsAxis : uint32_t { kAxisX = 1, kAxisY = 2, kAxisZ = 4 };

struct PhysicsBody {
    void* owner = nullptr;
    uint64_t serial = 0;
    int layer = 0;
    btScalar mass = 1.0f;
    btScalar drag = 0.0f;
    btScalar angularDrag = 0.05f;
    bool kinematic = false;
    bool useGravity = true;
    bool isMover = false;        // a character mover: kinematic, moved by its own sweeps
    uint32_t freezePosition = 0;  // PhysicsAxis bits
    uint32_t freezeRotation = 0;
    bool inWorld = false;

    // Forces gathered since the last step, as accelerations (world frame).
    btVector3 pendingAcceleration{0, 0, 0};
    btVector3 pendingTorque{0, 0, 0};
    btVector3 pendingAngularAcceleration{0, 0, 0};

    // Managed by the world.
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rigid;
    std::vector<PhysicsCollider*> children;  // solid colliders, in creation order
    btVector3 centreOfMass{0, 0, 0};         // in the object's frame
    bool fallsThrough = false;               // set before each step by the openings
    bool fellThrough = false;                // fallsThrough as the step before left it

    // What the Bullet body was last built from, so that an update rebuilds only on change.
    bool built = false;
    btScalar builtMass = 0;
    bool builtKinematic = false;
    bool builtGravity = false;
    bool builtMover = false;
    int builtLayer = 0;
    uint32_t builtFreezePosition = 0;
    uint32_t builtFreezeRotation = 0;
};

// ---- Openings and joints ----

struct PhysicsOpening {
    uint64_t serial = 0;
    btVector3 centre{0, 0, 0};
    btScalar radius = 0.5f;
    bool active = false;
};

struct PhysicsJoint {
    PhysicsBody* bodyA = nullptr;
    PhysicsBody* bodyB = nullptr;  // none: fixed to the world
    // Anchor frames in each body's object frame; the world keeps them while rebuilding.
    btTransform frameInA = btTransform::getIdentity();
    btTransform frameInB = btTransform::getIdentity();
    bool wanted = false;  // the component is active
    std::unique_ptr<btTypedConstraint> constraint;
    bool inWorld = false;
};

// ---- The world ----

struct PhysicsRawHit {
    PhysicsCollider* collider = nullptr;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};
    btScalar distance = 0;
};

struct PhysicsTriggerPair {
    PhysicsCollider* first = nullptr;   // the one created first
    PhysicsCollider* second = nullptr;
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Records. A new record starts outside the world; Set...InWorld brings it in.
    PhysicsCollider* AddCollider(void* owner);
    void RemoveCollider(PhysicsCollider* collider);
    PhysicsBody* AddBody(void* owner);
    void RemoveBody(PhysicsBody* body);
    PhysicsOpening* AddOpening();
    void RemoveOpening(PhysicsOpening* opening);
    PhysicsJoint* AddJoint();
    void RemoveJoint(PhysicsJoint* joint);

    // Pushing state in. Each call does only what changed.
    void UpdateCollider(PhysicsCollider* collider);  // after shape, layer, trigger, body or pose
    void SetColliderInWorld(PhysicsCollider* collider, bool inWorld);
    void UpdateBody(PhysicsBody* body);  // after mass, kinematic, gravity, freeze flags
    void SetBodyInWorld(PhysicsBody* body, bool inWorld);
    // Moves the body to this object pose. A kinematic body keeps its previous pose as the
    // start of the step, so that it moves (and pushes) rather than jumps.
    void SetBodyPose(PhysicsBody* body, const btTransform& objectPose, bool teleport);
    btTransform GetBodyPose(const PhysicsBody* body) const;
    void UpdateJoint(PhysicsJoint* joint);  // after bodies, frames or `wanted` changed
    // Re-reads the layer matrix for every pair (after the matrix changed).
    void RefreshPairFilters();

    btVector3 GetVelocity(const PhysicsBody* body) const;
    void SetVelocity(PhysicsBody* body, const btVector3& velocity);
    btVector3 GetAngularVelocity(const PhysicsBody* body) const;
    void SetAngularVelocity(PhysicsBody* body, const btVector3& velocity);
    void AddVelocity(PhysicsBody* body, const btVector3& delta);
    void AddAngularImpulse(PhysicsBody* body, const btVector3& impulse);
    bool IsSleeping(const PhysicsBody* body) const;
    void WakeUp(PhysicsBody* body);
    void Sleep(PhysicsBody* body);

    void SetGravity(const btVector3& gravity);
    btVector3 Gravity() const { return gravity_; }

    // One fixed step of `dt` seconds.
    void Step(btScalar dt);
    // The dynamic bodies awake after the last step, in creation order: the only ones a step
    // can have moved (a body that falls asleep does so before it would move).
    void AwakeDynamicBodies(std::vector<PhysicsBody*>& out) const;
    // The Bullet world itself (null before the first record), for benchmarks that step a bare
    // Bullet world of the same bodies beside this one.
    const btDiscreteDynamicsWorld* bulletWorld() const;

    // Trigger pairs: after a step, the pairs that began and ended in it, in pair order.
    void UpdateTriggerPairs();
    const std::vector<PhysicsTriggerPair>& BeganPairs() const { return began_; }
    const std::vector<PhysicsTriggerPair>& EndedPairs() const { return ended_; }
    // Drops every pair of this collider without a report (it was disabled or destroyed).
    void ForgetPairsOf(const PhysicsCollider* collider);
    bool IsInPair(const PhysicsCollider* a, const PhysicsCollider* b) const;

    // Queries, on the poses last pushed in. Results by distance, then creation order.
    void RaycastAll(const btVector3& origin, const btVector3& direction, btScalar maxDistance,
                    uint32_t layerMask, bool includeTriggers, std::vector<PhysicsRawHit>& out);
    void SweepAll(const PhysicsShapeDesc& shape, const btTransform& start,
                  const btVector3& direction, btScalar maxDistance, uint32_t layerMask,
                  bool includeTriggers, std::vector<PhysicsRawHit>& out);
    // Colliders within `radius` of `centre`; `distance` is from the centre to the collider.
    void OverlapSphere(const btVector3& centre, btScalar radius, uint32_t layerMask,
                       bool includeTriggers, std::vector<PhysicsRawHit>& out);

    // The world pose of a collider's shape frame, its bounds and its point nearest to `point`
    // (the point itself when inside).
    btTransform ColliderPose(const PhysicsCollider* collider) const;
    void ColliderBounds(const PhysicsCollider* collider, btVector3& min, btVector3& max) const;
    btVector3 ClosestPoint(const PhysicsCollider* collider, const btVector3& point) const;

    // Moves a character mover by `delta`, sliding its capsule (`shape`, placed at
    // `shapeInObject` in the mover's object frame) along what it touches; returns the
    // displacement made.
    btVector3 MoveCharacter(PhysicsBody* mover, const PhysicsShapeDesc& shape,
                            const btTransform& shapeInObject, const btVector3& delta);

    // The trigger colliders in the world, in creation order.
    const std::vector<PhysicsCollider*>& Triggers() const { return triggers_; }
    bool IsActive(const PhysicsBody* body) const { return body->rigid && body->rigid->isActive(); }
    // Whether Bullet works on the body's one collider directly rather than on a compound.
    bool UsesChildShapeDirectly(const PhysicsBody* body) const {
        return body->rigid && body->compound && body->rigid->getCollisionShape() != body->compound.get();
    }

    // Counts, for tests and the benchmark.
    size_t BodyCount() const { return bodies_.size(); }
    size_t ColliderCount() const { return colliders_.size(); }

    // Pair rules, used by Bullet's callbacks.
    bool NeedsBroadphasePair(const btCollisionObject* a, const btCollisionObject* b) const;
    bool NeedsContact(const btCollisionObject* a, const btCollisionObject* b) const;

private:
    struct Bullet;
    void ResetIfEmpty();
    void EnsureBullet();
    void RebuildShape(PhysicsCollider* collider);
    void RebuildBody(PhysicsBody* body);
    void AddBulletBody(PhysicsBody* body);
    void RemoveBulletBody(PhysicsBody* body);
    void DropConstraintsOf(const PhysicsBody* body);
    void AttachCollider(PhysicsCollider* collider);
    void DetachCollider(PhysicsCollider* collider);
    void RefreshJoints();
    void ApplyPendingForces(btScalar dt);
    void WakeBodiesIn(const btVector3& min, const btVector3& max);
    void MarkBodiesOverOpenings();
    PhysicsCollider* ColliderOf(const btCollisionObject* object, int childIndex) const;
    bool PassesQuery(const PhysicsCollider* collider, uint32_t layerMask,
                     bool includeTriggers) const;
    static void SortHits(std::vector<PhysicsRawHit>& hits);

    std::unique_ptr<Bullet> bullet_;
    btVector3 gravity_{0, -9.81f, 0};
    uint64_t nextSerial_ = 1;
    std::vector<std::unique_ptr<PhysicsCollider>> colliders_;  // creation order
    std::vector<std::unique_ptr<PhysicsBody>> bodies_;
    std::vector<std::unique_ptr<PhysicsOpening>> openings_;
    std::vector<std::unique_ptr<PhysicsJoint>> joints_;
    std::vector<PhysicsBody*> fallingThrough_;
    std::vector<PhysicsBody*> previousFallingThrough_;  // scratch, kept for its capacity
    std::vector<PhysicsCollider*> triggers_;  // static trigger objects in the world, by serial
    std::vector<PhysicsTriggerPair> pairs_;  // current, sorted by (first, second) serial
    std::vector<PhysicsTriggerPair> scratchPairs_;
    std::vector<PhysicsTriggerPair> began_;
    std::vector<PhysicsTriggerPair> ended_;
    uint32_t matrixVersion_ = 0;
};

}  // namespace engine
