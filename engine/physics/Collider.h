#pragma once
// Colliders: the shapes of physics. Collider is the common base; BoxCollider, SphereCollider,
// CapsuleCollider and MeshCollider (a convex hull of points) are the shapes.
//
// Sections: Collider; the shapes.
//
// A collider belongs to the nearest RigidBody on its object or a parent and moves with it;
// without one it is static and follows its transform. Its layer is its object's layer; the
// object's world scale is applied to the shape and to `center`. A trigger (`isTrigger`) never
// pushes anything and reports overlaps instead (OnTriggerContact / OnTriggerLeave). A disabled
// collider, or one on an inactive object, takes no part in physics.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PushChecks.h"
#include "engine/scene/Component.h"

namespace engine {

class RigidBody;

// ---- Collider ----

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool value);

    // The world bounds of the shape as it stands now.
    Bounds bounds();
    // The point of the shape nearest to `position`; `position` itself when it lies inside.
    Vector3 ClosestPoint(Vector3 position);
    // The body this collider moves with, or none for a static collider.
    RigidBody* attachedRigidbody() const;

    void Fields(FieldVisitor& v) override;

    // ---- For the physics step ----
    // Enabled, on an active object, and not being destroyed.
    bool IsLive() const;
    // Pushes this collider's object state into the simulation: nothing when neither its
    // transforms (its object's and its parents', by their versions), its body, its layer nor its
    // settings (marked by their setters and by every field visit) changed since the last push.
    virtual void SyncToWorld();
    // Delivers a trigger report about `other` to the enabled components of this collider's
    // object, and of the object that carries its body when that is another one.
    void SendTriggerReport(Collider& other, bool contact);
    PhysicsCollider* record() const { return record_; }

protected:
    Collider();
    // The shapes' setters call these: a changed value marks the collider for the next push.
    template <class T>
    void Change(T& field, T value) {
        if (field == value) return;
        field = value;
        settingsChanged_ = true;
    }
    void MarkChanged() { settingsChanged_ = true; }
    // The shape in the collider's own frame, with `scale` applied.
    virtual PhysicsShapeDesc BuildShape(Vector3 scale) const = 0;
    virtual Vector3 shapeCenter() const = 0;
    // A collider that brings its own body (the character mover) returns it here.
    virtual PhysicsBody* ownBody() const { return nullptr; }

private:
    bool PushIsCurrent();
    void Push();

    PhysicsCollider* record_ = nullptr;
    bool isTrigger_ = false;
    bool settingsChanged_ = true;
    // What the last push was made from, kept here so that an unchanged collider reads neither
    // its object nor its record.
    physics_push::ObjectView objectView_;
    physics_push::PoseWatch poseWatch_;
    uint64_t pushedVersion_ = 0;      // the transform's world version
    uint64_t pushedBodyVersion_ = 0;  // Physics::BodyVersion()
    RigidBody* pushedBody_ = nullptr;
    int pushedLayer_ = 0;
    bool pushedFloor_ = false;
    bool inWorld_ = false;  // the record's, as the last push left it
};

// ---- The shapes ----

class BoxCollider : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 value) { Change(center_, value); }
    Vector3 size() const { return size_; }
    void SetSize(Vector3 value) { Change(size_, value); }
    void Fields(FieldVisitor& v) override;

protected:
    PhysicsShapeDesc BuildShape(Vector3 scale) const override;
    Vector3 shapeCenter() const override { return center_; }

private:
    Vector3 center_;
    Vector3 size_ = Vector3::one();
};

class SphereCollider : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 value) { Change(center_, value); }
    float radius() const { return radius_; }
    void SetRadius(float value) { Change(radius_, value); }
    void Fields(FieldVisitor& v) override;

protected:
    PhysicsShapeDesc BuildShape(Vector3 scale) const override;
    Vector3 shapeCenter() const override { return center_; }

private:
    Vector3 center_;
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 value) { Change(center_, value); }
    float radius() const { return radius_; }
    void SetRadius(float value) { Change(radius_, value); }
    float height() const { return height_; }  // end to end, caps included
    void SetHeight(float value) { Change(height_, value); }
    int direction() const { return direction_; }  // the long axis: 0 x, 1 y, 2 z
    void SetDirection(int value) { Change(direction_, value); }
    void Fields(FieldVisitor& v) override;

protected:
    PhysicsShapeDesc BuildShape(Vector3 scale) const override;
    Vector3 shapeCenter() const override { return center_; }

private:
    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// The convex hull of a list of points in the object's frame (a mesh's vertices).
class MeshCollider : public Collider {
public:
    // Always treated as convex; kept for code that sets it.
    bool convex() const { return convex_; }
    void SetConvex(bool value) { convex_ = value; }
    const std::vector<Vector3>& points() const { return points_; }
    void SetPoints(std::vector<Vector3> vertices) {
        points_ = std::move(vertices);
        MarkChanged();
    }
    void Fields(FieldVisitor& v) override;

protected:
    PhysicsShapeDesc BuildShape(Vector3 scale) const override;
    Vector3 shapeCenter() const override { return Vector3::zero(); }

private:
    bool convex_ = true;
    std::vector<Vector3> points_;
};

}  // namespace engine
