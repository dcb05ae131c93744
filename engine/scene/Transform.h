#pragma once
// Transform: the position, rotation and scale of a scene object, relative to its parent, and
// the object's place among its siblings. Every scene object has exactly one, as its first
// component; the hierarchy itself (who owns whom) lives in SceneObject.
//
// Getters are camelCase, setters Set...: position() / SetPosition(p). World values are worked
// out from the parent chain on each call, so they are always current.
//
// Subclasses (the interface's RectTransform) extend it: OnTransformChanged runs after the
// local pose changes, OnTransformParentChanged after the parent changes.
//
// Versions: every change of the local pose or of the parent gives the transform a new version,
// taken from one counter that only grows, so a reader that remembers `worldVersion()` knows
// without any arithmetic whether the world pose may have moved since it last looked.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/scene/Component.h"
#include "engine/scene/WatchTable.h"

namespace engine {

enum class Space { World, Self };

class Transform : public Component {
public:
    // ---- hierarchy
    Transform* parent() const;
    // keepWorldPose: the object stays where it is in the world (its local pose changes).
    void SetParent(Transform* parent, bool keepWorldPose = true);
    Transform* root() const;
    std::size_t childCount() const;
    Transform* GetChild(std::size_t index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A child by name, or a path of names joined by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;

    // ---- local pose
    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    void SetLocalPositionAndRotation(Vector3 p, Quaternion q);

    // ---- world pose
    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    void SetPositionAndRotation(Vector3 p, Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;
    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(Vector3 f) { SetRotation(Quaternion::LookRotation(f)); }
    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    // ---- conversions
    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
    // Directions are rotated only; vectors are rotated and scaled.
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
    Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(Vector3 v) const { return worldToLocalMatrix().MultiplyVector(v); }

    // ---- movement
    void Translate(Vector3 translation, Space relativeTo = Space::Self);
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space relativeTo = Space::Self);
    void RotateAround(Vector3 point, Vector3 axis, float degrees);
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::up()) { LookAt(target.position(), worldUp); }

    // ---- versions
    // Changes whenever the local pose or the parent changes (never goes back).
    std::uint64_t version() const { return version_; }
    // The newest version on the way up to the root: unchanged means that neither this
    // transform nor any parent moved, turned, scaled or was reparented since.
    std::uint64_t worldVersion() const;

    // ---- watching
    // A slot in one compact table (WatchTable.h) that always holds this transform's version().
    std::uint32_t WatchSlot();
    static std::uint64_t WatchedVersion(std::uint32_t slot) { return watchTable_.Get(slot); }

    ~Transform() override;
    void Fields(FieldVisitor& v) override;

protected:
    virtual void OnTransformChanged() {}
    virtual void OnTransformParentChanged() {}

private:
    friend class SceneObject;
    friend struct detail::Lifecycle;
    void Changed();
    static std::uint64_t NextVersion();
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    std::uint64_t version_ = NextVersion();
    std::uint32_t watchSlot_ = 0;  // 0: none
    static inline detail::WatchTable watchTable_;
};

}  // namespace engine
