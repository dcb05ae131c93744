/*
 * Keeps records of colliders, bodies, joints and floor openings in step with a Bullet dynamics
 * world, steps it, and answers queries and character moves from it. Callers change a record's
 * fields and then call the matching Update method, which compares them with the built copies and
 * redoes only what differs. Solid colliders with a body become children of that body's compound
 * shape; the others, and triggers, get a static object of their own. A step refreshes pair
 * filters, marks bodies over openings and applies gathered forces before Bullet runs; trigger
 * pairs come from a separate call that compares overlaps with those of the call before. The Bullet
 * world exists while there are records, and creation serials settle ties in hit and pair order.
 */
#include "engine/physics/PhysicsWorld.h"

// Sections:
//   1. Bullet objects and the pair rules (broad phase filter, near callback)
//   2. Records
//   3. Shapes, colliders and bodies
//   4. Joints
//   5. Stepping: forces, drag, openings
//   6. Trigger pairs
//   7. Queries
//   8. Character movement

#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/Layers.h"

namespace engine {

namespace {

// What a Bullet object's user index says it stands for.
constexpr int kTagCollider = 1;
constexpr int kTagBody = 2;

// Far enough for "no limit", near enough that single precision still resolves a hit point.
constexpr btScalar kFar = 100000.0f;
// Upper limit for a box's margin; MakeShape takes a fifth of the smallest half extent when that is
// less. A half extent of 0.1 gives 0.02, while 0.5 would give 0.1 and is held to 0.04.
constexpr btScalar kBoxMargin = 0.04f;
// Bullet adds a hull's margin outside its points, so this is also how far a hull reaches beyond
// its given shape.
constexpr btScalar kHullMargin = 0.005f;
// A character mover stops this far short of what it touches.
constexpr btScalar kSkin = 0.01f;

// Exact on purpose of its callers: the smallest non-zero component counts as motion or force and
// wakes the body.
bool IsZero(const btVector3& v) { return v.x() == 0 && v.y() == 0 && v.z() == 0; }

// Compares without tolerance, so a static collider follows even a tiny change of pose, while an
// equal pose skips the bounds refresh and the waking of bodies around it.
bool SameTransform(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

// A collider's pose within its body is worked out again from the transforms at every push, so
// it carries rounding noise; only a real change may rebuild the body.
bool NearlySameTransform(const btTransform& a, const btTransform& b) {
    // The first test allows 1e-5 units of drift, as 1e-10 is a squared length. The second allows a
    // turn of about a thousandth of a radian; the absolute value is needed because q and -q are
    // the same rotation.
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-10f &&
           std::fabs(a.getRotation().dot(b.getRotation())) > 1.0f - 1e-7f;
}

// Sizes lose their sign and are raised to at least 1e-4, so negative or zero input still gives a
// shape with some volume. The caller owns the result and must keep it alive as long as a Bullet
// object points to it.
std::unique_ptr<btCollisionShape> MakeShape(const PhysicsShapeDesc& desc) {
    switch (desc.type) {
        case PhysicsShapeType::Box: {
            btVector3 half = desc.halfExtents.absolute();
            half.setMax(btVector3(1e-4f, 1e-4f, 1e-4f));
            auto box = std::make_unique<btBoxShape>(half);
            // The margin sits inside the box's faces, so a smaller one keeps small boxes sharp.
            box->setMargin(std::min(kBoxMargin, 0.2f * half[half.minAxis()]));
            return box;
        }
        case PhysicsShapeType::Sphere:
            return std::make_unique<btSphereShape>(std::max(std::fabs(desc.radius), 1e-4f));
        case PhysicsShapeType::Capsule: {
            const btScalar radius = std::max(std::fabs(desc.radius), 1e-4f);
            // Bullet's capsule height is the distance between the two cap centres, while the
            // description gives the full height. Height 2 and radius 0.5 leave 1; height 0.8 and
            // radius 0.5 would give -0.2, so the result is 0 and the capsule is a sphere.
            const btScalar straight = std::max(std::fabs(desc.height) - 2 * radius, 0.0f);
            // An axis other than 0 or 2 ends up as the upright Y capsule.
            if (desc.axis == 0) return std::make_unique<btCapsuleShapeX>(radius, straight);
            if (desc.axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, straight);
            return std::make_unique<btCapsuleShape>(radius, straight);
        }
        case PhysicsShapeType::ConvexHull: {
            auto hull = std::make_unique<btConvexHullShape>();
            // Passing false puts off the bounds, which are then worked out once after the last
            // point and the margin.
            for (const btVector3& p : desc.points) hull->addPoint(p, false);
            // A hull without points gets one at the origin, so that its bounds and support point
            // are defined.
            if (desc.points.empty()) hull->addPoint(btVector3(0, 0, 0), false);
            // The cached bounds include the margin, so the margin comes first.
            hull->setMargin(kHullMargin);
            hull->recalcLocalAabb();
            return hull;
        }
    }
    // Reached only when the type holds none of the listed values.
    return std::make_unique<btSphereShape>(0.5f);
}

// Serves as the weight of each collider when RebuildBody looks for the centre of mass, so only the
// proportions between colliders matter. It reads the raw sizes, without the minimum that MakeShape
// applies. A capsule of radius 0.5 and height 2 counts 0.785 for its straight part and 0.524 for
// its caps, about 1.309 together.
btScalar ShapeVolume(const PhysicsShapeDesc& d) {
    constexpr btScalar kPi = 3.14159265f;
    switch (d.type) {
        case PhysicsShapeType::Box:
            return 8 * std::fabs(d.halfExtents.x() * d.halfExtents.y() * d.halfExtents.z());
        case PhysicsShapeType::Sphere:
            return 4.0f / 3.0f * kPi * std::pow(std::fabs(d.radius), 3.0f);
        case PhysicsShapeType::Capsule: {
            const btScalar r = std::fabs(d.radius);
            const btScalar straight = std::max(std::fabs(d.height) - 2 * r, 0.0f);
            return kPi * r * r * straight + 4.0f / 3.0f * kPi * r * r * r;
        }
        case PhysicsShapeType::ConvexHull: {
            // A hull is weighed by the box around its points, which is cheap and larger than or
            // equal to its real volume. No points, or points in one axis-aligned plane, weigh
            // nothing.
            if (d.points.empty()) return 0;
            btVector3 lo = d.points[0], hi = d.points[0];
            for (const btVector3& p : d.points) {
                lo.setMin(p);
                hi.setMax(p);
            }
            const btVector3 size = hi - lo;
            return size.x() * size.y() * size.z();
        }
    }
    return 0;
}

// Bullet multiplies velocity changes by these factors, so 0 holds an axis still and 1 leaves it
// free. Freezing X and Z gives (0, 1, 0).
btVector3 AxisFactors(uint32_t frozen) {
    return btVector3((frozen & kAxisX) ? 0.0f : 1.0f, (frozen & kAxisY) ? 0.0f : 1.0f,
                     (frozen & kAxisZ) ? 0.0f : 1.0f);
}

}  // namespace

// Compares every field exactly, also those the type does not use, and hull points in their order.
// A difference makes the collider's shape be built again.
bool PhysicsShapeDesc::operator==(const PhysicsShapeDesc& other) const {
    return type == other.type && halfExtents == other.halfExtents && radius == other.radius &&
           height == other.height && axis == other.axis && points == other.points;
}

// ---- 1. Bullet objects and the pair rules ----

namespace {

// Carries the owning world into NearCallback, which is a plain function and gets nothing but the
// dispatcher. The scratch array is kept here so that clearing contacts does not allocate for each
// pair.
class FilteringDispatcher : public btCollisionDispatcher {
public:
    FilteringDispatcher(btCollisionConfiguration* config, PhysicsWorld* owner)
        : btCollisionDispatcher(config), owner(owner) {}
    PhysicsWorld* owner;
    btManifoldArray scratch;
};

// Runs for every broad-phase pair on every step: the place where rules that change from step
// to step (the floor openings, the layer matrix) take effect on pairs that already exist.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                  const btDispatcherInfo& info) {
    // The cast holds because the callback is installed in one place, the Bullet constructor, on a
    // dispatcher of this very type.
    auto& filtering = static_cast<FilteringDispatcher&>(dispatcher);
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Two sleeping sides (static colliders sleep from the start) are left alone, as Bullet
    // itself would: a resting body costs nothing until something wakes it.
    if (!a->isActive() && !b->isActive()) return;
    if (!filtering.owner->NeedsContact(a, b)) {
        // Contacts found in earlier steps would otherwise keep holding the body up.
        if (pair.m_algorithm) {
            // getAllContactManifolds appends, so whatever the last pair left in the array has to
            // go first.
            filtering.scratch.resize(0);
            pair.m_algorithm->getAllContactManifolds(filtering.scratch);
            for (int i = 0; i < filtering.scratch.size(); ++i) filtering.scratch[i]->clearManifold();
        }
        // The pair itself stays in the broad phase, so contact comes back on the first step in
        // which NeedsContact says yes again.
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Bullet asks this when the broad phase finds a new pair, and a refused pair is not stored. With a
// callback set, the group and mask given when an object is added no longer decide pairs. Since an
// accepted or refused pair is not asked about again while it lasts, a new layer matrix needs
// RefreshPairFilters.
class PairFilter : public btOverlapFilterCallback {
public:
    explicit PairFilter(const PhysicsWorld* owner) : owner_(owner) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        return owner_->NeedsBroadphasePair(static_cast<const btCollisionObject*>(proxy0->m_clientObject),
                                           static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    }

private:
    const PhysicsWorld* owner_;
};

}  // namespace

// The order of the members matters: each is built after the ones it takes pointers to, and the
// world, declared last, is destroyed first while its dispatcher, broad phase, solver and filter
// still stand.
struct PhysicsWorld::Bullet {
    explicit Bullet(PhysicsWorld* owner)
        : dispatcher(&config, owner), filter(owner), world(&dispatcher, &broadphase, &solver, &config) {
        dispatcher.setNearCallback(&NearCallback);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Static colliders are moved only through UpdateCollider, which refreshes their bounds.
        world.setForceUpdateAllAabbs(false);
    }
    btDefaultCollisionConfiguration config;
    FilteringDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    PairFilter filter;
    btDiscreteDynamicsWorld world;
};

namespace {

// At most one of the two is set. A collider that is part of a body does not show up here, as
// Bullet knows the body's object and not its children.
struct PairParts {
    PhysicsCollider* collider = nullptr;  // a static collider or a trigger
    PhysicsBody* body = nullptr;
};

// The user pointer is untyped, so the tag has to be read before the cast. An object with neither
// tag leaves both pointers null.
PairParts PartsOf(const btCollisionObject* object) {
    PairParts parts;
    if (object->getUserIndex() == kTagCollider) {
        parts.collider = static_cast<PhysicsCollider*>(object->getUserPointer());
    } else if (object->getUserIndex() == kTagBody) {
        parts.body = static_cast<PhysicsBody*>(object->getUserPointer());
    }
    return parts;
}

// Null gives false, so callers can pass the body of a pair that may be a plain collider. Movers
// count as kinematic throughout.
bool IsDynamic(const PhysicsBody* body) { return body && !body->kinematic && !body->isMover; }

// The rules that do not change between steps.
bool StandingPairRule(const PairParts& a, const PairParts& b) {
    // Triggers make no contacts in the step; UpdateTriggerPairs finds their overlaps with tests of
    // its own.
    if ((a.collider && a.collider->isTrigger) || (b.collider && b.collider->isTrigger)) return false;
    // A body without solid colliders has only an empty compound to test, so it is left out until a
    // collider joins it.
    if ((a.body && a.body->children.empty()) || (b.body && b.body->children.empty())) return false;
    // One side must be able to give way. Pairs of static, kinematic and mover objects would have
    // nothing to solve.
    if (!IsDynamic(a.body) && !IsDynamic(b.body)) return false;
    // For a body the body's own layer decides, not the layers of the colliders it carries. Trigger
    // pairs and queries read the collider's layer instead.
    const int layerA = a.body ? a.body->layer : a.collider ? a.collider->layer : 0;
    const int layerB = b.body ? b.body->layer : b.collider ? b.collider->layer : 0;
    return !Layers::GetIgnoreCollision(layerA, layerB);
}

}  // namespace

// Leaves out the floor openings, because this answer is kept for as long as the pair lasts and
// openings change from step to step. NeedsContact adds them.
bool PhysicsWorld::NeedsBroadphasePair(const btCollisionObject* a, const btCollisionObject* b) const {
    return StandingPairRule(PartsOf(a), PartsOf(b));
}

bool PhysicsWorld::NeedsContact(const btCollisionObject* a, const btCollisionObject* b) const {
    const PairParts pa = PartsOf(a);
    const PairParts pb = PartsOf(b);
    if (!StandingPairRule(pa, pb)) return false;
    // The floor opening: a fitting body over an opening passes through floor colliders.
    if (pa.body && pa.body->fallsThrough && pb.collider && pb.collider->isFloor) return false;
    // The same with the sides swapped, as either object may come first in a pair. The collider
    // pointer is set for static objects alone, so floor colliders that belong to a body still
    // hold.
    if (pb.body && pb.body->fallsThrough && pa.collider && pa.collider->isFloor) return false;
    return true;
}

// ---- 2. Records ----

PhysicsWorld::PhysicsWorld() = default;

// Bullet keeps raw pointers to the objects and never deletes them, so each one is taken out while
// its record still owns it. Joints go first, because a constraint refers to the rigid bodies it
// links. Attached colliders have no object of their own and are skipped.
PhysicsWorld::~PhysicsWorld() {
    // Constraints and bodies leave the Bullet world before the records that own them go.
    for (auto& joint : joints_) {
        if (joint->inWorld && bullet_) bullet_->world.removeConstraint(joint->constraint.get());
        joint->inWorld = false;
    }
    for (auto& body : bodies_) RemoveBulletBody(body.get());
    for (auto& collider : colliders_) {
        if (collider->object && bullet_) bullet_->world.removeCollisionObject(collider->object.get());
    }
    joints_.clear();
    bodies_.clear();
    colliders_.clear();
    bullet_.reset();
}

// Gravity may have been set before there was a Bullet world, so it is handed over here. Noting the
// matrix version spares the first step a needless refresh of all pairs.
void PhysicsWorld::EnsureBullet() {
    if (!bullet_) {
        bullet_ = std::make_unique<Bullet>(this);
        bullet_->world.setGravity(gravity_);
        matrixVersion_ = Layers::MatrixVersion();
    }
}

// Runs after each removal. Openings count as records too, so one of them is enough to keep the
// world. The cleared lists hold raw pointers to records; the serial counter is not reset, so later
// records still sort after earlier ones.
void PhysicsWorld::ResetIfEmpty() {
    if (colliders_.empty() && bodies_.empty() && joints_.empty() && openings_.empty()) {
        pairs_.clear();
        began_.clear();
        ended_.clear();
        fallingThrough_.clear();
        triggers_.clear();
        bullet_.reset();
    }
}

// Only makes the record; SetColliderInWorld brings it into Bullet. The pointer stays good while
// the list grows, since the list holds owning pointers and not the records themselves.
PhysicsCollider* PhysicsWorld::AddCollider(void* owner) {
    EnsureBullet();
    auto record = std::make_unique<PhysicsCollider>();
    record->owner = owner;
    // Colliders, bodies and openings draw from one rising counter, so a list that is only appended
    // to is in serial order and two records never tie.
    record->serial = nextSerial_++;
    colliders_.push_back(std::move(record));
    return colliders_.back().get();
}

void PhysicsWorld::RemoveCollider(PhysicsCollider* collider) {
    if (!collider) return;
    SetColliderInWorld(collider, false);
    // Needed even when the collider had already left the world: began_, ended_ and pairs_ hold raw
    // pointers, and the record is about to be deleted. No end is reported for these pairs.
    ForgetPairsOf(collider);
    auto it = std::find_if(colliders_.begin(), colliders_.end(),
                           [collider](const auto& c) { return c.get() == collider; });
    if (it != colliders_.end()) colliders_.erase(it);
    ResetIfEmpty();
}

PhysicsBody* PhysicsWorld::AddBody(void* owner) {
    EnsureBullet();
    auto record = std::make_unique<PhysicsBody>();
    record->owner = owner;
    record->serial = nextSerial_++;
    bodies_.push_back(std::move(record));
    return bodies_.back().get();
}

// Takes the body out, frees its colliders and joints from it, and only then deletes the record.
// The colliders live on as records of their owners.
void PhysicsWorld::RemoveBody(PhysicsBody* body) {
    if (!body) return;
    // Comes first so that the rebuilds set off by detaching colliders below work on a body outside
    // the world and do not add it again.
    SetBodyInWorld(body, false);
    // Colliders that still name the body carry on as static colliders until their owners
    // push a new body.
    for (auto& collider : colliders_) {
        // Both fields are checked, as an owner may have changed the named body without a push yet,
        // leaving the collider attached to the old one.
        if (collider->body == body || collider->attachedTo == body) {
            const bool wasIn = collider->inWorld;
            // The order is leave, clear, enter: leaving needs the old body to still exist, and
            // entering reads the body field, so a cleared one gives a static object at the
            // collider's own pose. Leaving also drops its trigger pairs, so an overlap that still
            // counts begins anew at the next UpdateTriggerPairs.
            SetColliderInWorld(collider.get(), false);
            collider->body = nullptr;
            if (wasIn) SetColliderInWorld(collider.get(), true);
        }
    }
    for (auto& joint : joints_) {
        if (joint->bodyA == body || joint->bodyB == body) {
            // A constraint refers to the btRigidBody itself, so it has to be gone before the body
            // record that owns that object is erased.
            if (joint->inWorld) bullet_->world.removeConstraint(joint->constraint.get());
            joint->inWorld = false;
            joint->constraint.reset();
            if (joint->bodyA == body) joint->bodyA = nullptr;
            if (joint->bodyB == body) joint->bodyB = nullptr;
        }
    }
    // The list outlives the step that filled it, so the pointer must not stay behind for the next
    // MarkBodiesOverOpenings.
    std::erase(fallingThrough_, body);
    auto it = std::find_if(bodies_.begin(), bodies_.end(), [body](const auto& b) { return b.get() == body; });
    if (it != bodies_.end()) bodies_.erase(it);
    ResetIfEmpty();
}

PhysicsOpening* PhysicsWorld::AddOpening() {
    EnsureBullet();
    auto record = std::make_unique<PhysicsOpening>();
    record->serial = nextSerial_++;
    openings_.push_back(std::move(record));
    return openings_.back().get();
}

// Bodies that were falling through this opening keep their mark until the next step, where
// MarkBodiesOverOpenings clears it and wakes those that no other opening takes. A null or unknown
// pointer matches nothing.
void PhysicsWorld::RemoveOpening(PhysicsOpening* opening) {
    std::erase_if(openings_, [opening](const auto& o) { return o.get() == opening; });
    ResetIfEmpty();
}

// The record has no constraint yet; UpdateJoint or the next RefreshJoints makes one when its
// bodies are in the world.
PhysicsJoint* PhysicsWorld::AddJoint() {
    EnsureBullet();
    joints_.push_back(std::make_unique<PhysicsJoint>());
    return joints_.back().get();
}

void PhysicsWorld::RemoveJoint(PhysicsJoint* joint) {
    if (!joint) return;
    // The record owns the constraint, so Bullet must let go of it before the record is erased.
    if (joint->inWorld) bullet_->world.removeConstraint(joint->constraint.get());
    std::erase_if(joints_, [joint](const auto& j) { return j.get() == joint; });
    ResetIfEmpty();
}

// ---- 3. Shapes, colliders and bodies ----

void PhysicsWorld::RebuildShape(PhysicsCollider* collider) {
    // The assignment deletes the old shape, so a caller must make sure that no Bullet object goes
    // on using it. The copy in builtShape is what later pushes compare against.
    collider->btShape = MakeShape(collider->shape);
    collider->builtShape = collider->shape;
    collider->shapeBuilt = true;
}

// Reads the record's current fields, so changes made while the collider was outside need no push
// of their own. It does not set inWorld; SetColliderInWorld does so, and UpdateCollider relies on
// it staying as it was.
void PhysicsWorld::AttachCollider(PhysicsCollider* collider) {
    EnsureBullet();
    if (!collider->shapeBuilt || !(collider->builtShape == collider->shape)) RebuildShape(collider);
    collider->builtTrigger = collider->isTrigger;
    collider->builtLayer = collider->layer;
    collider->builtLocalInBody = collider->localInBody;
    // A trigger never joins the compound, even when it names a body: it would take part in the
    // body's mass centre and collisions there.
    if (collider->body && !collider->isTrigger) {
        PhysicsBody* body = collider->body;
        auto& children = body->children;
        // Children are kept in serial order, so the compound's child indices and the rounding of
        // the mass centre do not depend on the order in which colliders were pushed.
        auto at = std::lower_bound(children.begin(), children.end(), collider,
                                   [](const PhysicsCollider* a, const PhysicsCollider* b) { return a->serial < b->serial; });
        children.insert(at, collider);
        collider->attachedTo = body;
        RebuildBody(body);
        return;
    }
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(collider->btShape.get());
    object->setWorldTransform(collider->pose);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (collider->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    // Tag and pointer have to be in place before the object is added, as the pair filter reads
    // both as soon as the broad phase finds a pair, which can be during the add.
    object->setUserIndex(kTagCollider);
    object->setUserPointer(collider);
    bullet_->world.addCollisionObject(object.get(), btBroadphaseProxy::StaticFilter,
                                      btBroadphaseProxy::AllFilter);
    // A static object never moves by itself: asleep, it is tested only against awake bodies.
    object->forceActivationState(ISLAND_SLEEPING);
    collider->object = std::move(object);
    if (collider->isTrigger) {
        // Sorted by serial, so triggers are tested in creation order at each update.
        auto at = std::lower_bound(triggers_.begin(), triggers_.end(), collider,
                                   [](const PhysicsCollider* a, const PhysicsCollider* b) { return a->serial < b->serial; });
        triggers_.insert(at, collider);
    }
}

// Undoes AttachCollider: either the collider leaves its body's compound, which is rebuilt without
// it, or its own object goes. The shape stays with the record and is used again if the description
// has not changed.
void PhysicsWorld::DetachCollider(PhysicsCollider* collider) {
    if (PhysicsBody* body = collider->attachedTo) {
        std::erase(body->children, collider);
        collider->attachedTo = nullptr;
        collider->childIndex = -1;
        RebuildBody(body);
        return;
    }
    if (collider->object) {
        // The bounds are read while the object still has its shape and pose; the waking below
        // needs them after it has gone.
        btVector3 min, max;
        collider->object->getCollisionShape()->getAabb(collider->object->getWorldTransform(), min, max);
        std::erase(triggers_, collider);
        bullet_->world.removeCollisionObject(collider->object.get());
        collider->object.reset();
        // Sleeping bodies do not notice a static that goes (or turns into a trigger) either.
        if (!collider->builtTrigger) WakeBodiesIn(min, max);
    }
}

// A call that changes nothing returns at once, so attaching can't happen twice. Leaving forgets
// the collider's trigger pairs without reporting an end.
void PhysicsWorld::SetColliderInWorld(PhysicsCollider* collider, bool inWorld) {
    if (collider->inWorld == inWorld) return;
    if (inWorld) {
        AttachCollider(collider);
    } else {
        DetachCollider(collider);
        ForgetPairsOf(collider);
    }
    collider->inWorld = inWorld;
}

// Picks the least work that brings Bullet up to date: leave and enter again, rebuild the body, or
// just move the static object. A collider outside the world is skipped, as AttachCollider reads
// everything afresh on entry.
void PhysicsWorld::UpdateCollider(PhysicsCollider* collider) {
    if (!collider->inWorld) return;
    const bool wantsAttached = collider->body && !collider->isTrigger;
    // These changes call for a different kind of object, a different body or a new decision by the
    // pair filter. A solid child that becomes a trigger, for example, must leave the compound and
    // get an object of its own.
    const bool structureChanged = collider->builtTrigger != collider->isTrigger ||
                                  (wantsAttached ? collider->attachedTo != collider->body
                                                 : collider->attachedTo != nullptr) ||
                                  collider->builtLayer != collider->layer;
    // A new shape on a static collider takes the same way as a structural change; on an attached
    // one, rebuilding the body is enough.
    const bool shapeChanged = !(collider->builtShape == collider->shape);
    if (structureChanged || (shapeChanged && !collider->attachedTo)) {
        // Leaving and entering again keeps the collider's trigger pairs: the same collider
        // still overlaps, so nothing is reported for the change.
        DetachCollider(collider);
        AttachCollider(collider);
        return;
    }
    if (collider->attachedTo) {
        if (shapeChanged || !NearlySameTransform(collider->builtLocalInBody, collider->localInBody)) {
            // The body may still point at the old shape until it is rebuilt.
            std::unique_ptr<btCollisionShape> old;
            if (shapeChanged) {
                old = std::move(collider->btShape);
                RebuildShape(collider);
            }
            collider->builtLocalInBody = collider->localInBody;
            RebuildBody(collider->attachedTo);
        }
        return;
    }
    if (!SameTransform(collider->object->getWorldTransform(), collider->pose)) {
        btVector3 oldMin, oldMax;
        collider->object->getCollisionShape()->getAabb(collider->object->getWorldTransform(), oldMin, oldMax);
        collider->object->setWorldTransform(collider->pose);
        bullet_->world.updateSingleAabb(collider->object.get());
        // Sleeping bodies do not notice a static that moves: wake those it left or reaches.
        if (!collider->isTrigger) {
            // One box around both places is used. A collider moved from x 0..1 to x 3..4 wakes
            // bodies across 0..4, those in the gap included.
            btVector3 newMin, newMax;
            collider->object->getCollisionShape()->getAabb(collider->pose, newMin, newMax);
            oldMin.setMin(newMin);
            oldMax.setMax(newMax);
            WakeBodiesIn(oldMin, oldMax);
        }
    }
}

// Goes by the broad phase's boxes, so it may wake a body that is near without touching, which
// costs little as that body falls asleep again.
void PhysicsWorld::WakeBodiesIn(const btVector3& min, const btVector3& max) {
    struct Wake : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (object->getUserIndex() == kTagBody && !object->isStaticOrKinematicObject()) object->activate(true);
            return true;
        }
    };
    Wake wake;
    bullet_->broadphase.aabbTest(min, max, wake);
}

// Every body gets the same group and mask, kinematic or not; the pair filter makes the real
// choice.
void PhysicsWorld::AddBulletBody(PhysicsBody* body) {
    bullet_->world.addRigidBody(body->rigid.get(), btBroadphaseProxy::DefaultFilter,
                                btBroadphaseProxy::AllFilter);
}

// Leaves body->inWorld alone: that field says what the owner wants, and RebuildBody uses it to
// decide whether the body goes back in. Constraints are dropped here, so whoever adds the body
// again has to call RefreshJoints.
void PhysicsWorld::RemoveBulletBody(PhysicsBody* body) {
    if (body->rigid && body->rigid->isInWorld() && bullet_) {
        DropConstraintsOf(body);
        bullet_->world.removeRigidBody(body->rigid.get());
    }
}

// Builds the compound, mass, inertia and flags from the record's current fields while the body is
// out of Bullet's world, then puts it back. The btRigidBody itself is kept from one build to the
// next, so its velocities survive.
void PhysicsWorld::RebuildBody(PhysicsBody* body) {
    EnsureBullet();
    btTransform objectPose = btTransform::getIdentity();
    const bool wasBuilt = body->rigid != nullptr;
    // The object's pose must be read before the centre of mass changes, since GetBodyPose
    // subtracts the old centre. A body built for the first time starts at the identity until
    // SetBodyPose places it.
    if (wasBuilt) objectPose = GetBodyPose(body);
    const bool wasInWorld = wasBuilt && body->rigid->isInWorld();
    if (wasInWorld) RemoveBulletBody(body);

    if (!body->compound) body->compound = std::make_unique<btCompoundShape>(false, 0);
    btCompoundShape& compound = *body->compound;
    while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);

    // The centre of mass is the volume-weighted centre of the solid colliders, so that a tall
    // object whose origin sits at its foot still tips over an edge as it should.
    btVector3 weighted(0, 0, 0);
    btScalar volume = 0;
    // Two boxes of volume 1 at y 0 and volume 3 at y 2 give 6 / 4, a centre at y 1.5. If nothing
    // has volume, the object's origin is the centre.
    for (const PhysicsCollider* child : body->children) {
        const btScalar v = ShapeVolume(child->shape);
        weighted += child->localInBody.getOrigin() * v;
        volume += v;
    }
    body->centreOfMass = volume > 0 ? weighted / volume : btVector3(0, 0, 0);
    // Bullet takes a body's origin as its centre of mass, so the children are shifted the other
    // way. With the centre at y 1.5, a child at y 2 sits at y 0.5 in the compound.
    const btTransform toCentre(btQuaternion::getIdentity(), -body->centreOfMass);
    // Child i of the compound is children[i]; ColliderOf turns Bullet's child index back into a
    // collider on the strength of this.
    for (size_t i = 0; i < body->children.size(); ++i) {
        PhysicsCollider* child = body->children[i];
        if (!child->shapeBuilt || !(child->builtShape == child->shape)) RebuildShape(child);
        compound.addChildShape(toCentre * child->localInBody, child->btShape.get());
        child->childIndex = static_cast<int>(i);
    }
    compound.recalculateLocalAabb();
    // One collider at the body's centre, not turned against it: Bullet works on the shape
    // itself, which spares the compound's own pass over its children in every test.
    btCollisionShape* shape = &compound;
    // With the bare shape in use Bullet reports no child of the compound, which is why ColliderOf
    // falls back to a lone child.
    if (body->children.size() == 1 &&
        NearlySameTransform(toCentre * body->children[0]->localInBody, btTransform::getIdentity())) {
        shape = body->children[0]->btShape.get();
    }

    const bool kinematic = body->kinematic || body->isMover;
    // To Bullet a mass of 0 means an object that cannot move, so a dynamic body keeps at least a
    // tiny one.
    const btScalar mass = kinematic ? 0.0f : std::max(body->mass, 1e-7f);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        if (compound.getNumChildShapes() > 0) {
            // The compound's inertia (that of its bounding box) either way, so that a body
            // moves the same whichever shape Bullet works on.
            compound.calculateLocalInertia(mass, inertia);
        } else {
            // Without colliders there is no shape to derive inertia from. A tenth of the mass, 0.2
            // for a mass of 2, still lets the body turn under torque.
            inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);
        }
    }
    if (!body->rigid) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        body->rigid = std::make_unique<btRigidBody>(info);
        body->rigid->setUserIndex(kTagBody);
        body->rigid->setUserPointer(body);
    } else {
        body->rigid->setCollisionShape(shape);
        body->rigid->setMassProps(mass, inertia);
    }
    btRigidBody& rigid = *body->rigid;
    int flags = rigid.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rigid.setCollisionFlags(flags);
    // Keeps Bullet from writing the world's gravity over the body's own when the body is added,
    // which would undo useGravity being off.
    rigid.setFlags(rigid.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    // Bullet stores gravity as a force worked out from the mass, so this has to follow the mass
    // set above.
    rigid.setGravity(body->useGravity && !kinematic ? gravity_ : btVector3(0, 0, 0));
    // Bullet's own damping is off because ApplyPendingForces applies the drag; with both, bodies
    // would slow down twice.
    rigid.setDamping(0, 0);
    rigid.setSleepingThresholds(0.1f, 0.1f);
    rigid.setLinearFactor(AxisFactors(body->freezePosition));
    rigid.setAngularFactor(AxisFactors(body->freezeRotation));
    // A kinematic body never goes to sleep, so NearCallback does not skip its pairs with sleeping
    // bodies.
    if (kinematic) {
        rigid.setActivationState(DISABLE_DEACTIVATION);
    } else if (rigid.getActivationState() == DISABLE_DEACTIVATION) {
        // setActivationState does not leave DISABLE_DEACTIVATION; without the forced change a body
        // that turned dynamic could never sleep.
        rigid.forceActivationState(ACTIVE_TAG);
    }
    rigid.updateInertiaTensor();

    // Uses the new centre, so the object stays where it was while Bullet's origin moves within it.
    const btTransform bodyPose = objectPose * btTransform(btQuaternion::getIdentity(), body->centreOfMass);
    rigid.setWorldTransform(bodyPose);
    // Bullet derives a kinematic body's velocity from the gap between this pose and the world
    // pose. Setting both keeps a rebuild from looking like a sudden move.
    rigid.setInterpolationWorldTransform(bodyPose);

    body->built = true;
    body->builtMass = body->mass;
    body->builtKinematic = body->kinematic;
    body->builtGravity = body->useGravity;
    body->builtMover = body->isMover;
    body->builtLayer = body->layer;
    body->builtFreezePosition = body->freezePosition;
    body->builtFreezeRotation = body->freezeRotation;

    // The second half covers a body built on its way in: SetBodyInWorld has already set inWorld,
    // though the new btRigidBody was not in a world before.
    if (wasInWorld || body->inWorld) {
        AddBulletBody(body);
        rigid.activate(true);
        // Taking the body out dropped its constraints, and their frames depend on the centre of
        // mass, so they are made again here.
        RefreshJoints();
    }
}

// Covers the body's own settings; colliders that come, go or change shape set off their rebuild
// through UpdateCollider. The layer is among them because pairs are filtered anew only when the
// body is added again.
void PhysicsWorld::UpdateBody(PhysicsBody* body) {
    if (!body->built || body->builtMass != body->mass || body->builtKinematic != body->kinematic ||
        body->builtGravity != body->useGravity || body->builtMover != body->isMover ||
        body->builtLayer != body->layer || body->builtFreezePosition != body->freezePosition ||
        body->builtFreezeRotation != body->freezeRotation) {
        RebuildBody(body);
    }
}

void PhysicsWorld::SetBodyInWorld(PhysicsBody* body, bool inWorld) {
    if (body->inWorld == inWorld) return;
    // Set before the work below, as RebuildBody and RefreshJoints both read it.
    body->inWorld = inWorld;
    if (inWorld) {
        if (!body->built) RebuildBody(body);
        // RebuildBody has already added a body built just above, and adding it twice must not
        // happen.
        if (!body->rigid->isInWorld()) AddBulletBody(body);
        body->rigid->activate(true);
        RefreshJoints();
    } else {
        RemoveBulletBody(body);
        // Leaves nothing behind for a later return: the opening marks go, and so do the forces
        // gathered for a step the body will not see.
        body->fallsThrough = false;
        body->fellThrough = false;
        std::erase(fallingThrough_, body);
        body->pendingAcceleration.setZero();
        body->pendingTorque.setZero();
        body->pendingAngularAcceleration.setZero();
    }
}

// Takes the pose of the object's origin and moves it to the centre of mass, the reverse of
// GetBodyPose.
void PhysicsWorld::SetBodyPose(PhysicsBody* body, const btTransform& objectPose, bool teleport) {
    if (!body->rigid) RebuildBody(body);
    btRigidBody& rigid = *body->rigid;
    const btTransform pose = objectPose * btTransform(btQuaternion::getIdentity(), body->centreOfMass);
    rigid.setWorldTransform(pose);
    const bool kinematic = body->kinematic || body->isMover;
    // A kinematic body that moves without teleport keeps its old interpolation pose, so Bullet
    // works out a velocity over the next step and can push or carry what it touches. After a
    // teleport both poses agree and there is no such velocity.
    if (!kinematic || teleport) rigid.setInterpolationWorldTransform(pose);
    if (!kinematic) rigid.activate(true);
    // Refreshes the bounds at once, so queries made before the next step find the body at its new
    // place.
    if (rigid.isInWorld()) bullet_->world.updateSingleAabb(&rigid);
}

// With a centre of mass at y 1, a Bullet pose at y 3 on an unturned body means an object at y 2. A
// body not built yet answers with the identity.
btTransform PhysicsWorld::GetBodyPose(const PhysicsBody* body) const {
    if (!body->rigid) return btTransform::getIdentity();
    return body->rigid->getWorldTransform() *
           btTransform(btQuaternion::getIdentity(), -body->centreOfMass);
}

btVector3 PhysicsWorld::GetVelocity(const PhysicsBody* body) const {
    return body->rigid ? body->rigid->getLinearVelocity() : btVector3(0, 0, 0);
}

void PhysicsWorld::SetVelocity(PhysicsBody* body, const btVector3& velocity) {
    if (!body->rigid) RebuildBody(body);
    // Takes out the frozen axes, which Bullet does not do for a velocity set directly. With X
    // frozen, (3, 2, 0) becomes (0, 2, 0). A zero velocity is stored without waking the body.
    body->rigid->setLinearVelocity(velocity * body->rigid->getLinearFactor());
    if (!IsZero(velocity)) body->rigid->activate(true);
}

btVector3 PhysicsWorld::GetAngularVelocity(const PhysicsBody* body) const {
    return body->rigid ? body->rigid->getAngularVelocity() : btVector3(0, 0, 0);
}

void PhysicsWorld::SetAngularVelocity(PhysicsBody* body, const btVector3& velocity) {
    if (!body->rigid) RebuildBody(body);
    body->rigid->setAngularVelocity(velocity * body->rigid->getAngularFactor());
    if (!IsZero(velocity)) body->rigid->activate(true);
}

// Adds to the velocity as it is, so mass plays no part; a caller that has an impulse must divide
// it first. Kinematic bodies and movers ignore it.
void PhysicsWorld::AddVelocity(PhysicsBody* body, const btVector3& delta) {
    if (!body->rigid) RebuildBody(body);
    if (body->kinematic || body->isMover) return;
    SetVelocity(body, body->rigid->getLinearVelocity() + delta);
}

// Unlike AddVelocity this goes through the inverse inertia, so the same impulse turns a heavy or
// wide body less.
void PhysicsWorld::AddAngularImpulse(PhysicsBody* body, const btVector3& impulse) {
    if (!body->rigid) RebuildBody(body);
    if (body->kinematic || body->isMover) return;
    body->rigid->applyTorqueImpulse(impulse);
    body->rigid->activate(true);
}

bool PhysicsWorld::IsSleeping(const PhysicsBody* body) const {
    return body->rigid && body->rigid->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(PhysicsBody* body) {
    if (body->rigid) body->rigid->activate(true);
}

// The velocities are cleared first, or the body would go on with its old motion once woken.
// Kinematic bodies and movers are refused, as they have to stay awake.
void PhysicsWorld::Sleep(PhysicsBody* body) {
    if (!body->rigid || body->kinematic || body->isMover) return;
    body->rigid->setLinearVelocity(btVector3(0, 0, 0));
    body->rigid->setAngularVelocity(btVector3(0, 0, 0));
    body->rigid->setActivationState(ISLAND_SLEEPING);
}

// Bodies opt out of the world's gravity, so each one gets the new value here, or zero if it does
// not use gravity. Waking them makes resting bodies react; without a Bullet world the value waits
// for EnsureBullet.
void PhysicsWorld::SetGravity(const btVector3& gravity) {
    gravity_ = gravity;
    if (bullet_) bullet_->world.setGravity(gravity);
    for (auto& body : bodies_) {
        if (!body->rigid) continue;
        const bool kinematic = body->kinematic || body->isMover;
        body->rigid->setGravity(body->useGravity && !kinematic ? gravity : btVector3(0, 0, 0));
        body->rigid->activate(true);
    }
}

void PhysicsWorld::RefreshPairFilters() {
    if (!bullet_) return;
    // Pairs are filtered when the broad phase first finds them; taking every object out and
    // putting it back in creation order lets the new matrix decide all of them again.
    for (auto& collider : colliders_) {
        if (collider->object) bullet_->world.removeCollisionObject(collider->object.get());
    }
    for (auto& body : bodies_) {
        // Goes to Bullet directly and not through RemoveBulletBody, so joints keep their
        // constraints during the exchange.
        if (body->rigid && body->rigid->isInWorld()) bullet_->world.removeRigidBody(body->rigid.get());
    }
    for (auto& collider : colliders_) {
        if (collider->object) {
            bullet_->world.addCollisionObject(collider->object.get(), btBroadphaseProxy::StaticFilter,
                                              btBroadphaseProxy::AllFilter);
        }
    }
    for (auto& body : bodies_) {
        if (body->inWorld && body->rigid) {
            AddBulletBody(body.get());
            // A resting body may have just lost the pair that held it up, and would not notice
            // while asleep.
            body->rigid->activate(true);
        }
    }
}

// ---- 4. Joints ----

void PhysicsWorld::DropConstraintsOf(const PhysicsBody* body) {
    // The joint records remain with their bodies and frames, so RefreshJoints can make the
    // constraints again once the bodies are back.
    for (auto& joint : joints_) {
        if ((joint->bodyA == body || joint->bodyB == body) && joint->constraint) {
            if (joint->inWorld) bullet_->world.removeConstraint(joint->constraint.get());
            joint->inWorld = false;
            joint->constraint.reset();
        }
    }
}

// Brings all joints in line with the state of their bodies: it makes constraints that have become
// possible and drops those that no longer are. Existing ones are not touched, so calling it again
// costs only the loop.
void PhysicsWorld::RefreshJoints() {
    if (!bullet_) return;
    for (auto& joint : joints_) {
        // Body A is required. A null body B means that the joint is fixed to the world.
        const bool wanted = joint->wanted && joint->bodyA && joint->bodyA->inWorld &&
                            joint->bodyA->rigid && (!joint->bodyB || (joint->bodyB->inWorld && joint->bodyB->rigid));
        if (wanted && !joint->constraint) {
            // The frames are given from the object's origin, while Bullet counts from the centre
            // of mass. A frame at y 1 with the centre at y 0.4 becomes y 0.6.
            const btTransform inA =
                btTransform(btQuaternion::getIdentity(), -joint->bodyA->centreOfMass) * joint->frameInA;
            if (joint->bodyB) {
                const btTransform inB =
                    btTransform(btQuaternion::getIdentity(), -joint->bodyB->centreOfMass) * joint->frameInB;
                joint->constraint = std::make_unique<btFixedConstraint>(*joint->bodyA->rigid, *joint->bodyB->rigid, inA, inB);
            } else {
                // Bullet's shared fixed body stands at the world's origin, so here frameInB is
                // used as a world pose, without a shift.
                joint->constraint = std::make_unique<btFixedConstraint>(*joint->bodyA->rigid, btTypedConstraint::getFixedBody(),
                                                                        inA, joint->frameInB);
            }
            // The true switches off collisions between the two linked bodies, which would
            // otherwise push against the joint.
            bullet_->world.addConstraint(joint->constraint.get(), true);
            joint->inWorld = true;
        } else if (!wanted && joint->constraint) {
            if (joint->inWorld) bullet_->world.removeConstraint(joint->constraint.get());
            joint->inWorld = false;
            joint->constraint.reset();
        }
    }
}

// RefreshJoints builds only where no constraint exists, so the old one has to go before changed
// frames or bodies can take effect.
void PhysicsWorld::UpdateJoint(PhysicsJoint* joint) {
    if (joint->constraint) {
        if (joint->inWorld) bullet_->world.removeConstraint(joint->constraint.get());
        joint->inWorld = false;
        joint->constraint.reset();
    }
    RefreshJoints();
}

// ---- 5. Stepping ----

void PhysicsWorld::MarkBodiesOverOpenings() {
    // Last step's list is kept aside: a body whose ground changed (it came to fit an opening,
    // or no longer fits one) is woken, and only such a body. A body at rest beside an opening
    // that does not fit it keeps sleeping, as Bullet put it to sleep.
    previousFallingThrough_.swap(fallingThrough_);
    fallingThrough_.clear();
    // With all marks cleared first, a mark met in the search below means that an earlier opening
    // has already taken the body in this pass, which keeps it from being listed twice.
    for (PhysicsBody* body : previousFallingThrough_) body->fallsThrough = false;

    struct Collect : btBroadphaseAabbCallback {
        std::vector<PhysicsBody*>* out = nullptr;
        const PhysicsOpening* opening = nullptr;
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object->getUserIndex() != kTagBody) return true;
            auto* body = static_cast<PhysicsBody*>(object->getUserPointer());
            if (!IsDynamic(body) || body->children.empty() || body->fallsThrough) return true;
            btVector3 min, max;
            body->rigid->getCollisionShape()->getAabb(body->rigid->getWorldTransform(), min, max);
            const btScalar dx = max.x() - min.x();
            const btScalar dz = max.z() - min.z();
            // Half the diagonal of the body's footprint, so the fit holds however the body is
            // turned about the upright axis. A footprint of 0.6 by 0.8 has a diagonal of 1.0 and
            // fits an opening of radius 0.5 or more.
            const btScalar extent = 0.5f * std::sqrt(dx * dx + dz * dz);
            const btScalar cx = 0.5f * (min.x() + max.x()) - opening->centre.x();
            const btScalar cz = 0.5f * (min.z() + max.z()) - opening->centre.z();
            const btScalar r = opening->radius;
            // The size must fit and the middle of the footprint must lie over the opening; the
            // body's edge may still reach past the rim. Heights play no part.
            if (extent <= r && cx * cx + cz * cz <= r * r) {
                body->fallsThrough = true;
                // fellThrough still holds last step's answer here, so a body is woken when it
                // comes over an opening and not on each step it stays there.
                if (!body->fellThrough) body->rigid->activate(true);
                out->push_back(body);
            }
            return true;
        }
    };
    for (const auto& opening : openings_) {
        if (!opening->active || opening->radius <= 0) continue;
        Collect collect;
        collect.out = &fallingThrough_;
        collect.opening = opening.get();
        // A column over the full height, so bodies at any level above or below the opening are
        // found.
        const btVector3 min(opening->centre.x() - opening->radius, -kFar, opening->centre.z() - opening->radius);
        const btVector3 max(opening->centre.x() + opening->radius, kFar, opening->centre.z() + opening->radius);
        bullet_->broadphase.aabbTest(min, max, collect);
    }
    for (PhysicsBody* body : previousFallingThrough_) {
        if (!body->fallsThrough && body->rigid) body->rigid->activate(true);  // the floor is back under it
        body->fellThrough = false;
    }
    // Has to follow the loop above, which clears the flag for last step's bodies; one that is in
    // both lists ends up with it set.
    for (PhysicsBody* body : fallingThrough_) body->fellThrough = true;
    // Emptied before returning, since RemoveBody takes a deleted body only out of fallingThrough_
    // and a pointer left here would go stale.
    previousFallingThrough_.clear();
}

void PhysicsWorld::ApplyPendingForces(btScalar dt) {
    // Only bodies in the Bullet world can be awake or have gathered forces (a body gathers
    // nothing outside it, and leaving it drops what was gathered). Each body's velocities
    // depend on that body alone, so Bullet's own order serves.
    btAlignedObjectArray<btRigidBody*>& rigids = bullet_->world.getNonStaticRigidBodies();
    for (int i = 0; i < rigids.size(); ++i) {
        btRigidBody& rigid = *rigids[i];
        if (!rigid.isActive()) continue;
        PhysicsBody& body = *static_cast<PhysicsBody*>(rigid.getUserPointer());
        if (!IsDynamic(&body)) {
            body.pendingAcceleration.setZero();
            body.pendingTorque.setZero();
            body.pendingAngularAcceleration.setZero();
            continue;
        }
        // The test keeps a body without forces from being activated again on each step, which
        // would reset its sleep timer and never let it rest.
        if (!IsZero(body.pendingAcceleration) || !IsZero(body.pendingTorque) ||
            !IsZero(body.pendingAngularAcceleration)) {
            rigid.activate(true);
            rigid.setLinearVelocity(rigid.getLinearVelocity() +
                                    body.pendingAcceleration * dt * rigid.getLinearFactor());
            // Torque goes through the inverse inertia, while an angular acceleration is added as
            // it is.
            const btVector3 angular = rigid.getInvInertiaTensorWorld() * body.pendingTorque +
                                      body.pendingAngularAcceleration;
            rigid.setAngularVelocity(rigid.getAngularVelocity() + angular * dt * rigid.getAngularFactor());
            // Gathered forces count for one step; a lasting force has to be added again before
            // each one.
            body.pendingAcceleration.setZero();
            body.pendingTorque.setZero();
            body.pendingAngularAcceleration.setZero();
        }
        if (rigid.isActive()) {
            // Drag scales the velocity after the forces and before Bullet adds gravity. Drag 2 at
            // a step of 0.02 keeps 0.96 of it; drag 100 would give -1, and the limit at 0 stops
            // the body where it would otherwise turn back.
            if (body.drag > 0) rigid.setLinearVelocity(rigid.getLinearVelocity() * std::max(0.0f, 1 - body.drag * dt));
            if (body.angularDrag > 0) {
                rigid.setAngularVelocity(rigid.getAngularVelocity() * std::max(0.0f, 1 - body.angularDrag * dt));
            }
        }
    }
}

// Does nothing for a step of zero or less, or before the first record exists. Trigger pairs are
// not updated here, so a caller that wants them calls UpdateTriggerPairs afterwards.
void PhysicsWorld::Step(btScalar dt) {
    if (!bullet_ || dt <= 0) return;
    // Before anything else, so that this step already runs on pairs chosen by the new matrix.
    if (matrixVersion_ != Layers::MatrixVersion()) {
        matrixVersion_ = Layers::MatrixVersion();
        RefreshPairFilters();
    }
    // The marks must be set before Bullet runs, because NearCallback reads them during the step.
    // Forces come after, so bodies woken here are treated as awake.
    MarkBodiesOverOpenings();
    ApplyPendingForces(dt);
    // One step of exactly dt: no sub-steps and no interpolation, so results depend only on the
    // sequence of steps.
    bullet_->world.stepSimulation(dt, 0, dt);
}

const btDiscreteDynamicsWorld* PhysicsWorld::bulletWorld() const { return bullet_ ? &bullet_->world : nullptr; }

// Lists the bodies whose poses a step may have changed; kinematic bodies are left out, as their
// poses come from outside. The buffer is cleared and filled again, so a caller can reuse it.
void PhysicsWorld::AwakeDynamicBodies(std::vector<PhysicsBody*>& out) const {
    out.clear();
    if (!bullet_) return;
    const btAlignedObjectArray<btRigidBody*>& rigids = bullet_->world.getNonStaticRigidBodies();
    for (int i = 0; i < rigids.size(); ++i) {
        const btRigidBody* rigid = rigids[i];
        if (!rigid->isActive() || rigid->isStaticOrKinematicObject()) continue;
        out.push_back(static_cast<PhysicsBody*>(rigid->getUserPointer()));
    }
    // Bullet's array changes its order when bodies leave, so sorting is what makes the result
    // repeatable.
    std::sort(out.begin(), out.end(), [](const PhysicsBody* a, const PhysicsBody* b) { return a->serial < b->serial; });
}

// ---- 6. Trigger pairs ----

namespace {

// Sort and both set differences must use this same order. It relies on MakePair having put the
// lower serial first.
bool PairOrder(const PhysicsTriggerPair& a, const PhysicsTriggerPair& b) {
    if (a.first->serial != b.first->serial) return a.first->serial < b.first->serial;
    return a.second->serial < b.second->serial;
}

bool SamePair(const PhysicsTriggerPair& a, const PhysicsTriggerPair& b) {
    return a.first == b.first && a.second == b.second;
}

// Two triggers that overlap are found once from each side; the fixed order makes both finds the
// same pair, so the duplicate can be dropped.
PhysicsTriggerPair MakePair(PhysicsCollider* a, PhysicsCollider* b) {
    return a->serial < b->serial ? PhysicsTriggerPair{a, b} : PhysicsTriggerPair{b, a};
}

// Decides which overlaps are events: at least one side needs a body, two colliders of one body do
// not count, and the colliders' own layers must be allowed to meet.
bool TriggerPairCounts(const PhysicsCollider* trigger, const PhysicsCollider* other) {
    if (other == trigger || !other->inWorld) return false;
    const PhysicsBody* bodyA = trigger->body;
    // The body the other collider is really part of comes first; triggers are never attached, so
    // for them the named body counts.
    const PhysicsBody* bodyB = other->attachedTo ? other->attachedTo : other->body;
    if (!bodyA && !bodyB) return false;
    if (bodyA && bodyA == bodyB) return false;
    return !Layers::GetIgnoreCollision(trigger->layer, other->layer);
}

}  // namespace

// Tests each trigger against the world, then compares the sorted result with pairs_. If the last
// call had 1-2 and 1-3 and this one finds 1-3 and 2-5, then 2-5 began and 1-2 ended. Both lists
// last until the next call.
void PhysicsWorld::UpdateTriggerPairs() {
    began_.clear();
    ended_.clear();
    if (!bullet_) return;
    scratchPairs_.clear();

    struct Contacts : btCollisionWorld::ContactResultCallback {
        const PhysicsWorld* world = nullptr;
        PhysicsCollider* trigger = nullptr;
        std::vector<PhysicsTriggerPair>* out = nullptr;
        // Lets every candidate through, past Bullet's groups and masks; TriggerPairCounts makes
        // the choice.
        bool needsCollision(btBroadphaseProxy*) const override { return true; }
        btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                                 const btCollisionObjectWrapper* wrap1, int, int index1) override {
            // Bullet also reports points that are close but still apart, with a positive distance.
            // Touching counts as an overlap.
            if (point.getDistance() > 0) return 0;
            // The trigger may be on either side of the report, and the child index must come from
            // the same side as the other object.
            const bool firstIsTrigger = wrap0->getCollisionObject() == trigger->object.get();
            const btCollisionObject* object = firstIsTrigger ? wrap1->getCollisionObject() : wrap0->getCollisionObject();
            const int index = firstIsTrigger ? index1 : index0;
            PhysicsCollider* other = world->ColliderOf(object, index);
            if (other && TriggerPairCounts(trigger, other)) out->push_back(MakePair(trigger, other));
            return 0;
        }
    };
    for (PhysicsCollider* collider : triggers_) {
        if (!collider->inWorld) continue;
        Contacts contacts;
        contacts.world = this;
        contacts.trigger = collider;
        contacts.out = &scratchPairs_;
        bullet_->world.contactTest(collider->object.get(), contacts);
    }
    // Bullet answers once per contact point, so one overlap can appear several times. Sorting
    // brings equal pairs together for unique.
    std::sort(scratchPairs_.begin(), scratchPairs_.end(), PairOrder);
    scratchPairs_.erase(std::unique(scratchPairs_.begin(), scratchPairs_.end(), SamePair), scratchPairs_.end());

    std::set_difference(scratchPairs_.begin(), scratchPairs_.end(), pairs_.begin(), pairs_.end(),
                        std::back_inserter(began_), PairOrder);
    std::set_difference(pairs_.begin(), pairs_.end(), scratchPairs_.begin(), scratchPairs_.end(),
                        std::back_inserter(ended_), PairOrder);
    // The new pairs become the reference for the next call, and the old buffer is kept to be
    // filled again.
    pairs_.swap(scratchPairs_);
}

// Silent removal: the pair goes from the current state and from both event lists, so nobody is
// handed a collider that has left.
void PhysicsWorld::ForgetPairsOf(const PhysicsCollider* collider) {
    auto involves = [collider](const PhysicsTriggerPair& p) { return p.first == collider || p.second == collider; };
    std::erase_if(pairs_, involves);
    std::erase_if(began_, involves);
    std::erase_if(ended_, involves);
}

// Takes the colliders in either order and answers for the last UpdateTriggerPairs, less the pairs
// forgotten since.
bool PhysicsWorld::IsInPair(const PhysicsCollider* a, const PhysicsCollider* b) const {
    return std::any_of(pairs_.begin(), pairs_.end(), [a, b](const PhysicsTriggerPair& p) {
        return (p.first == a && p.second == b) || (p.first == b && p.second == a);
    });
}

// ---- 7. Queries ----

PhysicsCollider* PhysicsWorld::ColliderOf(const btCollisionObject* object, int childIndex) const {
    if (object->getUserIndex() == kTagCollider) return static_cast<PhysicsCollider*>(object->getUserPointer());
    if (object->getUserIndex() != kTagBody) return nullptr;
    const auto* body = static_cast<const PhysicsBody*>(object->getUserPointer());
    // Bullet's child index is checked against the list, since some tests report -1 or an index
    // with another meaning for a shape that is not a compound.
    if (childIndex >= 0 && static_cast<size_t>(childIndex) < body->children.size()) {
        return body->children[static_cast<size_t>(childIndex)];
    }
    // A lone child is the answer whatever the index says. With several children and no usable
    // index the hit can't be assigned, and callers drop the null.
    return body->children.size() == 1 ? body->children[0] : nullptr;
}

bool PhysicsWorld::PassesQuery(const PhysicsCollider* collider, uint32_t layerMask, bool includeTriggers) const {
    if (!collider || !collider->inWorld) return false;
    if (collider->isTrigger && !includeTriggers) return false;
    // The range check comes before the shift, which is undefined for a negative count or for 32
    // and more. Layer 2 tests bit value 4; a mask of -1 has all 32 bits set.
    return collider->layer >= 0 && collider->layer < 32 && (layerMask & (1u << collider->layer)) != 0;
}

// Bullet's order of hits depends on its tree, so equal distances are settled by the older collider
// coming first.
void PhysicsWorld::SortHits(std::vector<PhysicsRawHit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const PhysicsRawHit& a, const PhysicsRawHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->serial < b.collider->serial;
    });
}

void PhysicsWorld::RaycastAll(const btVector3& origin, const btVector3& direction, btScalar maxDistance,
                              uint32_t layerMask, bool includeTriggers, std::vector<PhysicsRawHit>& out) {
    out.clear();
    // A direction too short to normalize gives no hits. Writing the distance test as a negation
    // turns NaN away too.
    if (!bullet_ || direction.length2() < 1e-12f || !(maxDistance > 0)) return;
    // An infinite distance is cut to kFar, because the end point and the hit fraction need a
    // finite length.
    const btScalar length = std::min(maxDistance, kFar);
    const btVector3 dir = direction.normalized();
    const btVector3 to = origin + dir * length;

    struct Rays : btCollisionWorld::RayResultCallback {
        const PhysicsWorld* world = nullptr;
        std::vector<PhysicsRawHit>* out = nullptr;
        btVector3 from, to;
        btScalar length = 0;
        uint32_t mask = 0;
        bool triggers = true;
        bool needsCollision(btBroadphaseProxy*) const override { return true; }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
            const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
            PhysicsCollider* collider = world->ColliderOf(result.m_collisionObject, child);
            if (!world->PassesQuery(collider, mask, triggers)) return m_closestHitFraction;
            PhysicsRawHit hit;
            hit.collider = collider;
            // The fraction runs from 0 at the origin to 1 at the end: 0.25 on a ray of length 8 is
            // a hit at distance 2.
            hit.point = from.lerp(to, result.m_hitFraction);
            hit.normal = normalInWorldSpace ? result.m_hitNormalLocal
                                            : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
            hit.normal.safeNormalize();
            hit.distance = result.m_hitFraction * length;
            out->push_back(hit);
            // Returning the fraction unchanged keeps Bullet from shortening the ray, so hits
            // behind this one are reported as well.
            return m_closestHitFraction;
        }
    };
    Rays rays;
    rays.world = this;
    rays.out = &out;
    rays.from = origin;
    rays.to = to;
    rays.length = length;
    rays.mask = layerMask;
    rays.triggers = includeTriggers;
    bullet_->world.rayTest(origin, to, rays);
    SortHits(out);
}

// Works like RaycastAll with a shape in place of the line: the start's rotation is kept over the
// whole way, and distance is how far the shape travels before it touches. The shape is built for
// this call alone.
void PhysicsWorld::SweepAll(const PhysicsShapeDesc& shape, const btTransform& start, const btVector3& direction,
                            btScalar maxDistance, uint32_t layerMask, bool includeTriggers,
                            std::vector<PhysicsRawHit>& out) {
    out.clear();
    if (!bullet_ || direction.length2() < 1e-12f || !(maxDistance > 0)) return;
    std::unique_ptr<btCollisionShape> cast = MakeShape(shape);
    // Bullet can sweep convex shapes only, and the cast below depends on this check.
    if (!cast->isConvex()) return;
    const btScalar length = std::min(maxDistance, kFar);
    const btVector3 dir = direction.normalized();
    btTransform end = start;
    end.setOrigin(start.getOrigin() + dir * length);

    struct Sweeps : btCollisionWorld::ConvexResultCallback {
        const PhysicsWorld* world = nullptr;
        std::vector<PhysicsRawHit>* out = nullptr;
        btScalar length = 0;
        uint32_t mask = 0;
        bool triggers = true;
        bool needsCollision(btBroadphaseProxy*) const override { return true; }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
            const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
            PhysicsCollider* collider = world->ColliderOf(result.m_hitCollisionObject, child);
            if (!world->PassesQuery(collider, mask, triggers)) return m_closestHitFraction;
            PhysicsRawHit hit;
            hit.collider = collider;
            hit.point = result.m_hitPointLocal;
            hit.normal = normalInWorldSpace
                             ? result.m_hitNormalLocal
                             : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
            hit.normal.safeNormalize();
            hit.distance = result.m_hitFraction * length;
            out->push_back(hit);
            return m_closestHitFraction;
        }
    };
    Sweeps sweeps;
    sweeps.world = this;
    sweeps.out = &out;
    sweeps.length = length;
    sweeps.mask = layerMask;
    sweeps.triggers = includeTriggers;
    bullet_->world.convexSweepTest(static_cast<btConvexShape*>(cast.get()), start, end, sweeps, 0);
    // A collider can answer once per part it is made of; keep its nearest answer.
    SortHits(out);
    // Since the hits are sorted, the first one met for a collider is its nearest. Hits A at 1, B
    // at 2 and A at 3 become A and B, moved up within the same buffer.
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        bool seen = false;
        for (size_t j = 0; j < kept && !seen; ++j) seen = out[j].collider == out[i].collider;
        if (!seen) out[kept++] = out[i];
    }
    out.resize(kept);
}

// The broad phase gives candidates by their boxes, then the closest point of each collider
// decides. A distance of 0 means the centre lies inside; the normal stays zero, as an overlap has
// none.
void PhysicsWorld::OverlapSphere(const btVector3& centre, btScalar radius, uint32_t layerMask, bool includeTriggers,
                                 std::vector<PhysicsRawHit>& out) {
    out.clear();
    // A radius of 0 is allowed and asks which colliders contain the point.
    if (!bullet_ || radius < 0) return;
    struct Candidates : btBroadphaseAabbCallback {
        const PhysicsWorld* world = nullptr;
        std::vector<PhysicsRawHit>* out = nullptr;
        btVector3 centre;
        btScalar radius = 0;
        uint32_t mask = 0;
        bool triggers = true;
        void Consider(PhysicsCollider* collider) {
            if (!world->PassesQuery(collider, mask, triggers)) return;
            const btVector3 nearest = world->ClosestPoint(collider, centre);
            const btScalar distance = nearest.distance(centre);
            if (distance <= radius) out->push_back(PhysicsRawHit{collider, nearest, btVector3(0, 0, 0), distance});
        }
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (object->getUserIndex() == kTagCollider) {
                Consider(static_cast<PhysicsCollider*>(object->getUserPointer()));
            } else if (object->getUserIndex() == kTagBody) {
                // Each child is tested on its own, so a body is reported by those of its colliders
                // that the sphere reaches.
                for (PhysicsCollider* child : static_cast<PhysicsBody*>(object->getUserPointer())->children) Consider(child);
            }
            return true;
        }
    };
    Candidates candidates;
    candidates.world = this;
    candidates.out = &out;
    candidates.centre = centre;
    candidates.radius = radius;
    candidates.mask = layerMask;
    candidates.triggers = includeTriggers;
    const btVector3 reach(radius, radius, radius);
    bullet_->broadphase.aabbTest(centre - reach, centre + reach, candidates);
    SortHits(out);
}

// An attached collider follows its body as simulated, since its own pose field may be older than
// the last step. The others stand where they were last put.
btTransform PhysicsWorld::ColliderPose(const PhysicsCollider* collider) const {
    if (collider->attachedTo && collider->attachedTo->rigid) {
        return GetBodyPose(collider->attachedTo) * collider->localInBody;
    }
    return collider->pose;
}

void PhysicsWorld::ColliderBounds(const PhysicsCollider* collider, btVector3& min, btVector3& max) const {
    const btTransform pose = ColliderPose(collider);
    // The built shape serves only while it matches the description. After a change that has not
    // been pushed, a temporary shape gives the bounds of the new one.
    if (collider->btShape && collider->builtShape == collider->shape) {
        collider->btShape->getAabb(pose, min, max);
        return;
    }
    std::unique_ptr<btCollisionShape> shape = MakeShape(collider->shape);
    shape->getAabb(pose, min, max);
}

// Works in the collider's own space and turns the result back into world space. A point inside the
// collider is its own closest point, which OverlapSphere reads as distance 0.
btVector3 PhysicsWorld::ClosestPoint(const PhysicsCollider* collider, const btVector3& point) const {
    const btTransform pose = ColliderPose(collider);
    const btVector3 local = pose.invXform(point);
    const PhysicsShapeDesc& shape = collider->shape;
    switch (shape.type) {
        case PhysicsShapeType::Box: {
            const btVector3 half = shape.halfExtents.absolute();
            // Each coordinate is limited to the box: with half extents of 1, the local point (3,
            // 0.5, 0) gives (1, 0.5, 0), and a point inside stays as it is.
            const btVector3 clamped(btClamped(local.x(), -half.x(), half.x()), btClamped(local.y(), -half.y(), half.y()),
                                    btClamped(local.z(), -half.z(), half.z()));
            return pose * clamped;
        }
        case PhysicsShapeType::Sphere: {
            const btScalar r = std::fabs(shape.radius);
            if (local.length2() <= r * r) return point;
            return pose * (local.normalized() * r);
        }
        case PhysicsShapeType::Capsule: {
            const btScalar r = std::fabs(shape.radius);
            const btScalar halfStraight = std::max(std::fabs(shape.height) * 0.5f - r, 0.0f);
            const int axis = std::clamp(shape.axis, 0, 2);
            // Finds the nearest point on the line between the cap centres, then goes out by the
            // radius. For radius 0.5, height 2 and the Y axis, the local point (2, 0.3, 0) has (0,
            // 0.3, 0) on the line and (0.5, 0.3, 0) on the surface.
            btVector3 onSegment(0, 0, 0);
            onSegment[axis] = btClamped(local[axis], -halfStraight, halfStraight);
            const btVector3 away = local - onSegment;
            if (away.length2() <= r * r) return point;
            return pose * (onSegment + away.normalized() * r);
        }
        case PhysicsShapeType::ConvexHull: {
            std::unique_ptr<btCollisionShape> built;
            const btCollisionShape* hull = collider->btShape.get();
            if (!hull || !(collider->builtShape == shape)) {
                built = MakeShape(shape);
                hull = built.get();
            }
            // A sphere of radius 0 stands for the point, so Bullet's convex distance test can
            // measure it against the hull.
            btSphereShape probe(0);
            btVoronoiSimplexSolver simplex;
            btGjkPairDetector detector(&probe, static_cast<const btConvexShape*>(hull), &simplex, nullptr);
            btGjkPairDetector::ClosestPointInput input;
            input.m_transformA = btTransform(btQuaternion::getIdentity(), point);
            input.m_transformB = pose;
            btPointCollector result;
            detector.getClosestPoints(input, result, nullptr);
            // The detector has no penetration solver, so no result, or a distance of 0 or less, is
            // taken as the point being inside.
            if (!result.m_hasResult || result.m_distance <= 0) return point;
            return result.m_pointInWorld;
        }
    }
    return point;
}

// ---- 8. Character movement ----

btVector3 PhysicsWorld::MoveCharacter(PhysicsBody* mover, const PhysicsShapeDesc& shape,
                                      const btTransform& shapeInObject, const btVector3& delta) {
    // A mover without a built body has no pose to start from, so it does not move.
    if (!bullet_ || !mover->rigid) return btVector3(0, 0, 0);
    std::unique_ptr<btCollisionShape> capsule = MakeShape(shape);
    btTransform objectPose = GetBodyPose(mover);
    btVector3 remaining = delta;
    btVector3 moved(0, 0, 0);

    // Keeps the nearest hit that really blocks the way. Bullet's groups are not consulted: the
    // mover's own body is left out up front, and triggers, ignored layers and surfaces not faced
    // are passed over as they are reported.
    struct Closest : btCollisionWorld::ConvexResultCallback {
        const PhysicsWorld* world = nullptr;
        const btCollisionObject* self = nullptr;
        int layer = 0;
        btVector3 direction;
        btVector3 normal{0, 0, 0};
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return static_cast<const btCollisionObject*>(proxy->m_clientObject) != self;
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
            const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
            const PhysicsCollider* collider = world->ColliderOf(result.m_hitCollisionObject, child);
            if (!collider || collider->isTrigger) return m_closestHitFraction;
            if (Layers::GetIgnoreCollision(layer, collider->layer)) return m_closestHitFraction;
            btVector3 n = normalInWorldSpace
                              ? result.m_hitNormalLocal
                              : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
            // Touching something while moving away from it or along it must not stop the move.
            if (n.dot(direction) >= -1e-4f) return m_closestHitFraction;
            // The smaller fraction goes back to Bullet, which can then skip whatever lies farther
            // along the way.
            if (result.m_hitFraction < m_closestHitFraction) {
                m_closestHitFraction = result.m_hitFraction;
                normal = n;
            }
            return m_closestHitFraction;
        }
    };

    // Each round moves up to a surface and carries on along it. The limit of four ends the
    // bouncing between walls in a tight corner; what is left of the move is dropped.
    for (int iteration = 0; iteration < 4 && remaining.length2() > 1e-12f; ++iteration) {
        const btTransform from = objectPose * shapeInObject;
        btTransform to = from;
        to.setOrigin(from.getOrigin() + remaining);
        Closest closest;
        closest.world = this;
        closest.self = mover->rigid.get();
        closest.layer = mover->layer;
        closest.direction = remaining.normalized();
        bullet_->world.convexSweepTest(static_cast<btConvexShape*>(capsule.get()), from, to, closest, 0);
        if (closest.m_closestHitFraction >= 1.0f) {
            objectPose.setOrigin(objectPose.getOrigin() + remaining);
            moved += remaining;
            break;
        }
        const btScalar length = remaining.length();
        // With a length of 1 and a hit at 0.4 the mover goes 0.39. Closer to the surface than
        // kSkin the result would be negative, and the limit at 0 keeps the mover from being pushed
        // back.
        const btScalar travel = std::max(0.0f, closest.m_closestHitFraction * length - kSkin);
        const btVector3 step = closest.direction * travel;
        objectPose.setOrigin(objectPose.getOrigin() + step);
        moved += step;
        // Slide: what is left of the move, without its part into the surface.
        const btVector3 left = remaining - step;
        const btVector3 n = closest.normal.normalized();
        // With (1, -1, 0) left and a floor normal of (0, 1, 0), the dot product is -1 and (1, 0,
        // 0) remains: the fall is taken out and the walk goes on.
        remaining = left - n * left.dot(n);
    }
    // Not a teleport, so for a kinematic mover Bullet sees the move as motion and can push dynamic
    // bodies with it. The rotation is the one the body had.
    SetBodyPose(mover, objectPose, false);
    // The way really travelled, which is shorter than delta when something blocked it; a caller
    // can compare the two to notice ground or walls.
    return moved;
}

}  // namespace engine
