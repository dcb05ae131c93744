/*
 * Saves a transform's parent and local pose and later puts it back, at once or animated. Instances
 * join the shared `objects` list on creation and leave it on destruction, which lets
 * ResetAllTransforms reach them. Both resets go through HasSave, so a save has to come first.
 */
#include "framework/scene/SimpleTransformReset.h"

#include <algorithm>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/runtime/SimpleAnimation.h"

ENGINE_REGISTER(SimpleTransformReset, engine::Component);

using engine::Transform;

// ---- SavedTransform ---------------------------------------------------------------------

SimpleTransformReset::SavedTransform::SavedTransform(Transform* t)
    : parent(t->parent()), position(t->localPosition()), rotation(t->localRotation()), transform(t) {}

void SimpleTransformReset::SavedTransform::Restore() const {
    Transform* t = transform.Get();
    if (!t) return;
    // The parent comes first because the saved pose is relative to it, and re-parenting with the
    // world pose kept rewrites the local one. A parent destroyed since the save reads as null, as
    // for an object saved without one.
    t->SetParent(parent.Get(), true);
    t->SetLocalPositionAndRotation(position, rotation);
}

void SimpleTransformReset::SavedTransform::AnimatedRestore(std::function<void()> callback, float time,
                                                           float height) const {
    Transform* t = transform.Get();
    // With the transform gone, `callback` is dropped without being called.
    if (!t) return;
    t->SetParent(parent.Get(), true);
    Tavik::Core::SimpleAnimation::AnimateLocalPositionRotationHeightCurve(time, t, position, rotation, height, std::move(callback),
                                                             Tavik::Core::SimpleAnimation::TimeStep::SMOOTH);
}

// ---- The component ----------------------------------------------------------------------

void SimpleTransformReset::OnCreate() { objects.emplace_back(this); }

void SimpleTransformReset::OnStart() {
    if (autoSave) SaveTransform();
}

void SimpleTransformReset::OnDestroyed() {
    auto it = std::find_if(objects.begin(), objects.end(),
                           [this](const engine::Ref<SimpleTransformReset>& r) { return r.Get() == this; });
    if (it != objects.end()) objects.erase(it);
}

// A repeated save replaces the earlier one.
void SimpleTransformReset::SaveTransform() { save.emplace(transform()); }

bool SimpleTransformReset::HasSave() const {
    if (save) return true;
    engine::Debug::LogWarning("SimpleTransformReset: nothing saved to restore on " + sceneObject()->name);
    return false;
}

void SimpleTransformReset::ResetTransform() {
    if (HasSave()) save->Restore();
}

void SimpleTransformReset::ResetTransformAnimated(std::function<void()> callback) {
    if (HasSave()) save->AnimatedRestore(std::move(callback), 1.0f, 12.0f);
}

void SimpleTransformReset::ResetAllTransforms() {
    // A copy: a restore may create or destroy instances.
    const std::vector<engine::Ref<SimpleTransformReset>> all = objects;
    // Each handle is resolved in turn, so an instance destroyed by an earlier restore is skipped,
    // and one created meanwhile is not reset.
    for (const auto& ref : all)
        if (SimpleTransformReset* r = ref.Get()) r->ResetTransform();
}

void SimpleTransformReset::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("autoSave", autoSave);
}
