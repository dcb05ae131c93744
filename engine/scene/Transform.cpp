/*
 * Stores only a pose relative to the parent and works out world values by walking up the chain of
 * scene objects, so a world setter first converts its input through the parent and then writes the
 * local fields. Hierarchy edits go to detail::Lifecycle or straight to the sibling list, since the
 * scene objects hold the tree. A pose setter writes the fields, then calls Changed(), then
 * OnTransformChanged(), so the hook already sees the new pose and version. Changed() takes its
 * number from one counter shared by all transforms and copies it to the watch slot, if there is
 * one.
 */
#include "engine/scene/Transform.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

// ---- hierarchy

Transform* Transform::parent() const {
    SceneObject* o = sceneObject();
    return o && o->parent() ? o->parent()->transform() : nullptr;
}

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    if (!sceneObject()) return;
    detail::Lifecycle::Reparent(sceneObject(), newParent ? newParent->sceneObject() : nullptr, keepWorldPose);
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return const_cast<Transform*>(t);
}

std::size_t Transform::childCount() const { return sceneObject() ? sceneObject()->childCount() : 0; }

Transform* Transform::GetChild(std::size_t index) const {
    SceneObject* child = sceneObject() ? sceneObject()->GetChild(index) : nullptr;
    return child ? child->transform() : nullptr;
}

int Transform::GetSiblingIndex() const {
    SceneObject* o = sceneObject();
    if (!o) return 0;
    auto* list = detail::Lifecycle::Siblings(o);
    if (!list) return 0;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == o) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    SceneObject* o = sceneObject();
    if (!o) return;
    auto* list = detail::Lifecycle::Siblings(o);
    if (!list || list->empty()) return;
    int current = GetSiblingIndex();
    int last = static_cast<int>(list->size()) - 1;
    // Clamps rather than refuses: with 4 siblings, -5 becomes 0 and 1 << 30 becomes 3, which is
    // what SetAsLastSibling relies on.
    int target = index < 0 ? 0 : (index > last ? last : index);
    if (target == current) return;
    // The owning pointer is moved out first, because erasing it in place would destroy the object.
    // The target counts places after the removal: moving B to 3 in A B C D leaves A C D, and
    // inserting at 3 gives A C D B.
    auto owned = std::move((*list)[static_cast<std::size_t>(current)]);
    list->erase(list->begin() + current);
    list->insert(list->begin() + target, std::move(owned));
    ++SceneObject::hierarchyVersion_;
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Takes one name per turn and steps down to the first child with that name; a later sibling of the
// same name is not tried if the rest of the path fails. Empty parts are skipped, so "/Arm//Hand"
// finds the same as "Arm/Hand", and an empty path gives this transform itself.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (std::size_t i = 0; i < t->childCount(); ++i) {
            Transform* c = t->GetChild(i);
            if (c && c->sceneObject()->name == part) {
                next = c;
                break;
            }
        }
        t = next;
    }
    return const_cast<Transform*>(t);
}

// A transform counts as a child of itself, and a null ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == ancestor) return true;
    return false;
}

// ---- versions

std::uint64_t Transform::NextVersion() {
    static std::uint64_t counter = 0;  // main thread only, like every scene change
    return ++counter;
}

void Transform::Changed() {
    version_ = NextVersion();
    if (watchSlot_ != 0) watchTable_.Set(watchSlot_, version_);
}

std::uint32_t Transform::WatchSlot() {
    if (watchSlot_ == 0) watchSlot_ = watchTable_.Acquire(version_);
    return watchSlot_;
}

Transform::~Transform() {
    // The final number is one the counter has not given out before, so a reader still holding this
    // slot sees a change.
    if (watchSlot_ != 0) watchTable_.Release(watchSlot_, NextVersion());
}

// Taking the maximum works because the counter is shared: a change anywhere on the chain gets a
// number above all earlier ones. With versions 12 here, 40 on the parent and 7 on the root the
// result is 40; moving the root next might give 41.
std::uint64_t Transform::worldVersion() const {
    std::uint64_t newest = version_;
    for (const SceneObject* o = sceneObject() ? sceneObject()->parent() : nullptr; o; o = o->parent()) {
        const Transform* t = o->transform();
        if (t && t->version_ > newest) newest = t->version_;
    }
    return newest;
}

// ---- local pose

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    Changed();
    OnTransformChanged();
}

void Transform::SetLocalRotation(Quaternion q) {
    // Kept at unit length, so that products along the parent chain stay pure rotations.
    localRotation_ = q.normalized();
    Changed();
    OnTransformChanged();
}

void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    Changed();
    OnTransformChanged();
}

void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
    localPosition_ = p;
    localRotation_ = q.normalized();
    Changed();
    OnTransformChanged();
}

// ---- world pose

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    Transform* p = parent();
    // The parent's matrix stands on the left: a point goes through the local pose first, then
    // through each ancestor's.
    return p ? p->localToWorldMatrix() * local : local;
}

Vector3 Transform::position() const {
    Transform* p = parent();
    return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
    Transform* p = parent();
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

Quaternion Transform::rotation() const {
    Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    Transform* p = parent();
    // World rotation is parent * local, so the local part is the parent's inverse times the wanted
    // world rotation.
    SetLocalRotation(p ? Quaternion::Inverse(p->rotation()) * world : world);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    Transform* par = parent();
    localPosition_ = par ? par->InverseTransformPoint(p) : p;
    localRotation_ = (par ? Quaternion::Inverse(par->rotation()) * q : q).normalized();
    // One version and one hook call for both values, where SetPosition followed by SetRotation
    // would give two of each.
    Changed();
    OnTransformChanged();
}

Vector3 Transform::lossyScale() const {
    Transform* p = parent();
    if (!p) return localScale_;
    // Multiplied axis by axis, without regard to rotations between the levels: 2 on the parent and
    // 3 here give 6.
    return Vector3::Scale(p->lossyScale(), localScale_);
}

// ---- movement

void Transform::Translate(Vector3 translation, Space relativeTo) {
    // In Self space the vector is rotated but not scaled, so a length of 1 moves the object 1
    // world unit even under a scale of 2.
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    if (relativeTo == Space::Self) {
        // Multiplying on the right turns about the object's own axes; the world case multiplies on
        // the left to turn about the world's.
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * rotation());
    }
}

void Transform::Rotate(Vector3 axis, float degrees, Space relativeTo) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    if (relativeTo == Space::Self) {
        SetLocalRotation(localRotation_ * q);
    } else {
        SetRotation(q * rotation());
    }
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // The offset from the point is turned and added back: position (3,0,0) turned 180 degrees
    // about the y axis through (1,0,0) lands on (-1,0,0).
    SetPositionAndRotation(point + q * (position() - point), q * rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
    Vector3 dir = worldPosition - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is left alone.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::Fields(FieldVisitor& v) {
    Component::Fields(v);
    Changed();  // a visitor may write the pose
    v("localPosition", localPosition_);
    v("localRotation", localRotation_);
    v("localScale", localScale_);
}

}  // namespace engine
