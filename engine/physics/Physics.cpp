#include "engine/physics/Physics.h"

// Sections: the registry; settings and stepping; trigger reports; the layer matrix; queries.

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Ref.h"
#include "engine/loop/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/FloorOpening.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsConvert.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/SceneObject.h"

namespace engine {

namespace {

// ---- The registry ----

// The live physics components, in creation order. Each one leaves its list in its destructor,
// so the lists never hold a destroyed component.
struct Registry {
    PhysicsWorld world;
    std::vector<Collider*> colliders;
    std::vector<RigidBody*> bodies;
    std::vector<FloorOpening*> openings;
    std::vector<FixedJoint*> joints;
    // Scratch lists kept between calls, so that a warm step or query allocates nothing.
    std::vector<PhysicsRawHit> hits;
    struct Report {
        Ref<Collider> first;
        Ref<Collider> second;
    };
    std::vector<Report> contacts;
    std::vector<Report> leaves;
    bool delivering = false;
    int queryBatches = 0;  // open Physics::QueryBatch scopes
    // During a push: the live bodies by their object (then by creation order), so that each
    // collider finds its body without a search through every component of its ancestors. Made
    // again only when the set of live bodies changed (Physics::BodyVersion).
    bool syncing = false;
    std::vector<std::pair<const SceneObject*, RigidBody*>> bodyByObject;
    uint64_t tableVersion = 0;
    std::vector<PhysicsCollider*> triggerScratch;
    std::vector<PhysicsBody*> awake;
};

// Never destroyed: components that outlive static destruction may still unregister. Made on
// first use by any physics component, which is also when the frame loop learns to step it.
Registry& State() {
    static Registry* registry = [] {
        Engine::SetPhysicsStep([](float seconds) { Physics::FixedStep(seconds); });
        return new Registry();
    }();
    return *registry;
}

template <class T>
void Remove(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}

bool WantsTriggers(QueryTriggerInteraction triggers) {
    return triggers == QueryTriggerInteraction::Collide ||
           (triggers == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

uint32_t Mask(int layerMask) { return static_cast<uint32_t>(layerMask); }

float Reach(float maxDistance) { return std::isnan(maxDistance) ? 0.0f : maxDistance; }

RaycastHit ToHit(const PhysicsRawHit& raw) {
    RaycastHit hit;
    hit.point = ToVector3(raw.point);
    hit.normal = ToVector3(raw.normal);
    hit.distance = raw.distance;
    hit.collider = static_cast<Collider*>(raw.collider->owner);
    hit.rigidbody = hit.collider ? hit.collider->attachedRigidbody() : nullptr;
    return hit;
}

// Pushes each component of a list. Most have nothing to push, and what tells them so lies in
// the components themselves, scattered over the heap: the next ones are fetched ahead.
template <class T>
void SyncEach(const std::vector<T*>& list) {
    constexpr size_t kAhead = 6;
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const char* next = reinterpret_cast<const char*>(list[i + kAhead]);
            __builtin_prefetch(next);
            __builtin_prefetch(next + 64);
            __builtin_prefetch(next + 128);
        }
        list[i]->SyncToWorld();
    }
}

// ---- Trigger reports ----

void Deliver(std::vector<Registry::Report>& reports, bool contact) {
    for (const Registry::Report& report : reports) {
        // A report whose collider went away or was switched off by an earlier handler of this
        // step is not delivered: it left without a report.
        Collider* first = report.first.Get();
        Collider* second = report.second.Get();
        if (!first || !second || !first->IsLive() || !second->IsLive()) continue;
        first->SendTriggerReport(*second, contact);
        if (!report.first || !report.second || !first->IsLive() || !second->IsLive()) continue;
        second->SendTriggerReport(*first, contact);
    }
    reports.clear();
}

void ReportTriggers() {
    Registry& state = State();
    PhysicsWorld& world = state.world;
    world.UpdateTriggerPairs();
    // The pairs are copied into handles first: a handler may destroy colliders at once.
    for (const PhysicsTriggerPair& pair : world.BeganPairs()) {
        state.contacts.push_back({Ref<Collider>(static_cast<Collider*>(pair.first->owner)),
                                  Ref<Collider>(static_cast<Collider*>(pair.second->owner))});
    }
    for (const PhysicsTriggerPair& pair : world.EndedPairs()) {
        state.leaves.push_back({Ref<Collider>(static_cast<Collider*>(pair.first->owner)),
                                Ref<Collider>(static_cast<Collider*>(pair.second->owner))});
    }
    state.delivering = true;
    Deliver(state.contacts, true);
    Deliver(state.leaves, false);
    state.delivering = false;
}

}  // namespace

PhysicsWorld& Physics::World() { return State().world; }

RigidBody* Physics::BodyFor(const SceneObject* object) {
    Registry& state = State();
    if (!state.syncing) return object ? object->GetComponentInParent<RigidBody>() : nullptr;
    // An active object's ancestors are all active, so the nearest body in the table is the one
    // a component look-up would find.
    for (const SceneObject* o = object; o; o = o->parent()) {
        auto it = std::lower_bound(state.bodyByObject.begin(), state.bodyByObject.end(), o,
                                   [](const auto& entry, const SceneObject* key) { return std::less<>()(entry.first, key); });
        if (it != state.bodyByObject.end() && it->first == o) return it->second;
    }
    return nullptr;
}

void Physics::LookUpFloorLayer() { floorLayer_ = Layers::NameToLayer("Floor"); }

void Physics::Register(Collider* collider) { State().colliders.push_back(collider); }
void Physics::Unregister(Collider* collider) { Remove(State().colliders, collider); }
void Physics::Register(RigidBody* body) {
    State().bodies.push_back(body);
    BodiesChanged();
}
void Physics::Unregister(RigidBody* body) {
    Remove(State().bodies, body);
    BodiesChanged();
}
void Physics::Register(FloorOpening* opening) { State().openings.push_back(opening); }
void Physics::Unregister(FloorOpening* opening) { Remove(State().openings, opening); }
void Physics::Register(FixedJoint* joint) { State().joints.push_back(joint); }
void Physics::Unregister(FixedJoint* joint) { Remove(State().joints, joint); }

// ---- Settings and stepping ----

Vector3 Physics::gravity() { return ToVector3(State().world.Gravity()); }

void Physics::SetGravity(Vector3 value) { State().world.SetGravity(ToBt(value)); }

void Physics::SyncTransforms() {
    Registry& state = State();
    // Looked up once per push: the project file may rename layers between steps.
    LookUpFloorLayer();
    // Bodies first, so that colliders find their bodies in the world. A sync never adds or
    // removes components, so the lists can be walked directly. Each component pushes only
    // what changed since its last push.
    SyncEach(state.bodies);
    if (state.tableVersion != BodyVersion()) {
        state.tableVersion = BodyVersion();
        state.bodyByObject.clear();
        for (RigidBody* body : state.bodies) {
            if (body->IsLive()) state.bodyByObject.emplace_back(body->sceneObject(), body);
        }
        // Of two bodies on one object, the first made wins, as a component look-up finds.
        std::sort(state.bodyByObject.begin(), state.bodyByObject.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return std::less<>()(a.first, b.first);
            return a.second->record()->serial < b.second->record()->serial;
        });
    }
    state.syncing = true;
    SyncEach(state.colliders);
    state.syncing = false;
    for (FloorOpening* opening : state.openings) opening->SyncToWorld();
    for (FixedJoint* joint : state.joints) joint->SyncToWorld();
}

void Physics::Simulate(float dt) {
    if (!(dt > 0)) return;
    Registry& state = State();
    if (state.delivering) return;  // a trigger handler may not step the world it is called from
    SyncTransforms();
    state.world.Step(dt);
    state.world.AwakeDynamicBodies(state.awake);
    for (PhysicsBody* body : state.awake) static_cast<RigidBody*>(body->owner)->SyncFromWorld();
    // Triggers that ride on bodies follow them before their overlaps are tested (from a copy:
    // a push may take a trigger out of the world's list).
    state.triggerScratch.assign(state.world.Triggers().begin(), state.world.Triggers().end());
    for (PhysicsCollider* trigger : state.triggerScratch) static_cast<Collider*>(trigger->owner)->SyncToWorld();
    ReportTriggers();
}

void Physics::FixedStep(float dt) {
    if (autoSimulation) Simulate(dt);
}

// ---- The layer matrix ----

// The world filters its pairs again at its next step (it follows the matrix's version).
void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    if (Layers::GetIgnoreCollision(layerA, layerB) == ignore) return;
    Layers::SetIgnoreCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) { return Layers::GetIgnoreCollision(layerA, layerB); }

// ---- Queries ----

namespace {

// Queries push the scene first, except inside a batch.
void SyncForQuery() {
    if (State().queryBatches == 0) Physics::SyncTransforms();
}

}  // namespace

Physics::QueryBatch::QueryBatch() { ++State().queryBatches; }

Physics::QueryBatch::~QueryBatch() { --State().queryBatches; }

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    hit = RaycastHit();
    SyncForQuery();
    Registry& state = State();
    state.world.RaycastAll(ToBt(origin), ToBt(direction), Reach(maxDistance), Mask(layerMask), WantsTriggers(triggers),
                           state.hits);
    if (state.hits.empty()) return false;
    hit = ToHit(state.hits.front());
    return true;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    SyncForQuery();
    Registry& state = State();
    state.world.RaycastAll(ToBt(origin), ToBt(direction), Reach(maxDistance), Mask(layerMask), WantsTriggers(triggers),
                           state.hits);
    std::vector<RaycastHit> result;
    result.reserve(state.hits.size());
    for (const PhysicsRawHit& raw : state.hits) result.push_back(ToHit(raw));
    return result;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
    return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, triggers);
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction triggers) {
    hit = RaycastHit();
    if (!(radius >= 0)) return false;
    SyncForQuery();
    Registry& state = State();
    PhysicsShapeDesc shape;
    shape.type = PhysicsShapeType::Sphere;
    shape.radius = radius;
    state.world.SweepAll(shape, btTransform(btQuaternion::getIdentity(), ToBt(origin)), ToBt(direction),
                         Reach(maxDistance), Mask(layerMask), WantsTriggers(triggers), state.hits);
    if (state.hits.empty()) return false;
    hit = ToHit(state.hits.front());
    return true;
}

bool Physics::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, RaycastHit& hit, Quaternion orientation,
                      float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    hit = RaycastHit();
    SyncForQuery();
    Registry& state = State();
    PhysicsShapeDesc shape;
    shape.type = PhysicsShapeType::Box;
    shape.halfExtents = ToBt(halfExtents);
    state.world.SweepAll(shape, btTransform(ToBt(orientation), ToBt(center)), ToBt(direction), Reach(maxDistance),
                         Mask(layerMask), WantsTriggers(triggers), state.hits);
    if (state.hits.empty()) return false;
    hit = ToHit(state.hits.front());
    return true;
}

bool Physics::BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, Quaternion orientation,
                      float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return BoxCast(center, halfExtents, direction, hit, orientation, maxDistance, layerMask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    SyncForQuery();
    Registry& state = State();
    state.world.OverlapSphere(ToBt(center), radius, Mask(layerMask), WantsTriggers(triggers), state.hits);
    std::vector<Collider*> result;
    result.reserve(state.hits.size());
    for (const PhysicsRawHit& raw : state.hits) result.push_back(static_cast<Collider*>(raw.collider->owner));
    return result;
}

int Physics::OverlapSphereNonAlloc(Vector3 center, float radius, std::span<Collider*> results, int layerMask,
                                   QueryTriggerInteraction triggers) {
    SyncForQuery();
    Registry& state = State();
    state.world.OverlapSphere(ToBt(center), radius, Mask(layerMask), WantsTriggers(triggers), state.hits);
    const size_t count = std::min(results.size(), state.hits.size());
    for (size_t i = 0; i < count; ++i) results[i] = static_cast<Collider*>(state.hits[i].collider->owner);
    return static_cast<int>(count);
}

bool Physics::CheckSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction triggers) {
    SyncForQuery();
    Registry& state = State();
    state.world.OverlapSphere(ToBt(center), radius, Mask(layerMask), WantsTriggers(triggers), state.hits);
    return !state.hits.empty();
}

}  // namespace engine
