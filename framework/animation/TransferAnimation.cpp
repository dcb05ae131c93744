/*
 * Flies copies of a model from a source to a target and draws them in instanced batches.
 * CreateAnimation builds one shared Animation, enters its items in the batch of their mesh and
 * schedules a delayed Launch for each of them. The tween started by Launch rewrites the item's
 * world matrix on each step, and its completion sets the finished flag and runs the callbacks.
 * OnLateFrame reads those records, draws the visible ones and then drops the finished ones. Batch
 * entries and tweens address items by index, so the item list must keep its size once the launches
 * are scheduled.
 */
#include "framework/animation/TransferAnimation.h"

// Sections:
//   1. Animation state and batches
//   2. Starting an animation and launching its items
//   3. Sizing and the arc
//   4. Drawing

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>

#include "engine/core/Guard.h"
#include "engine/math/Random.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/animation/FrameworkEffects.h"
#include "framework/animation/GameSettings.h"
#include "framework/runtime/CInvoker.h"
#include "framework/runtime/SimpleAnimation.h"
#include "framework/input/HapticUtil.h"

ENGINE_REGISTER(TransferAnimation, engine::Component);

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

// ---- 1. Animation state and batches -----------------------------------------------------

// One started animation: its items, its end points and its callbacks. Items, delayed launches,
// tweens and batches share it, so it lives until the last of them lets go.
struct TransferAnimation::Animation {
    std::shared_ptr<engine::Mesh> mesh;
    Materials materials;
    std::vector<RenderData> items;
    engine::Ref<engine::Transform> from;
    engine::Ref<engine::Transform> to;
    // The last positions read from the end points, used once one of them is gone.
    Vector3 lastFrom;
    Vector3 lastTo;
    bool playHaptics = false;
    bool render = true;
    Callback callback;
    Callback perItemCallback;
    PerItemCallbackTiming timing = PerItemCallbackTiming::ON_FINISH;
    // The settings are read once per animation: a missing settings asset then logs once per
    // animation rather than once per item and frame.
    float time = 1.5f;
    float height = 4.0f;
    float rotation = 180.0f;

    // Reading also refreshes the stored position, so the fallback is as recent as the last call
    // made while the transform existed, not the place where it was destroyed.
    Vector3 FromPosition() {
        if (engine::Transform* t = from.Get()) lastFrom = t->position();
        return lastFrom;
    }
    Vector3 ToPosition() {
        if (engine::Transform* t = to.Get()) lastTo = t->position();
        return lastTo;
    }
};

struct TransferAnimation::Batch {
    struct Entry {
        std::shared_ptr<Animation> animation;
        int index = 0;
        // Goes through the shared animation, so an entry keeps its item's record alive for as long
        // as it stays in a batch.
        RenderData& data() const { return animation->items[static_cast<std::size_t>(index)]; }
    };
    std::shared_ptr<engine::Mesh> mesh;
    std::vector<Entry> entries;
};

// Defined here because the header only declares Batch, and destroying the list of
// unique_ptr<Batch> needs the complete type.
TransferAnimation::TransferAnimation() = default;
TransferAnimation::~TransferAnimation() = default;

// Animations started with render off or without a mesh get no batch entries, so their items are
// not counted.
std::size_t TransferAnimation::batchedItemCount() const {
    std::size_t count = 0;
    for (const auto& batch : renderBatches) count += batch->entries.size();
    return count;
}

void TransferAnimation::OnCreate() {
    // The cap is copied once; a later change of the settings does not reach it.
    if (GameSettings* settings = GameSettings::instance()) MAX_DISPLAY_ITEMS = settings->maxItemsPerTransferAnimation;
}

// This and the next two read the live settings, while an animation already started keeps the
// values CreateAnimation copied into it.
float TransferAnimation::animationTime() {
    GameSettings* settings = GameSettings::instance();
    return settings ? settings->transferAnimationTime : 1.5f;
}
float TransferAnimation::animationHeight() {
    GameSettings* settings = GameSettings::instance();
    return settings ? settings->transferAnimationHeight : 4.0f;
}
float TransferAnimation::animationRotation() {
    GameSettings* settings = GameSettings::instance();
    return settings ? settings->transferAnimationRotation : 180.0f;
}

// ---- 2. Starting an animation and launching its items -----------------------------------

void TransferAnimation::CreateAnimation(std::shared_ptr<engine::Mesh> mesh, Materials materials,
                                        PositionRotationScale localPosition, double amount, engine::Transform* fromPos,
                                        engine::Transform* toPos, bool playHaptics, Callback callback,
                                        Callback perItemCallback, PerItemCallbackTiming perItemCallbackTiming,
                                        bool render) {
    // Fetched before the cap is read: if this call creates the manager, its OnCreate can still
    // replace MAX_DISPLAY_ITEMS in time for this animation.
    TransferAnimation* manager = instance();
    const double capped = std::min(amount, static_cast<double>(MAX_DISPLAY_ITEMS));
    // With a cap of 32, an amount of 2.3 gives 3 items and 100 gives 32. NaN fails the comparison
    // and gives 0.
    const int n = capped > 0 ? static_cast<int>(std::ceil(capped)) : 0;

    auto animation = std::make_shared<Animation>();
    animation->mesh = std::move(mesh);
    animation->materials = std::move(materials);
    animation->from = fromPos;
    animation->to = toPos;
    // Both ends are read now, so a transform destroyed before the first launch still leaves a
    // usable position. A null end point counts as the default Vector3.
    animation->lastFrom = fromPos ? fromPos->position() : Vector3();
    animation->lastTo = toPos ? toPos->position() : Vector3();
    animation->playHaptics = playHaptics;
    animation->render = render;
    animation->callback = std::move(callback);
    animation->perItemCallback = std::move(perItemCallback);
    animation->timing = perItemCallbackTiming;
    if (GameSettings* settings = GameSettings::instance()) {
        animation->time = settings->transferAnimationTime;
        animation->height = settings->transferAnimationHeight;
        animation->rotation = settings->transferAnimationRotation;
    }

    // Nothing to draw without a mesh: the items still fly unseen, so the callbacks keep time.
    const bool drawn = render && animation->mesh != nullptr;
    Batch* batch = nullptr;
    if (drawn) {
        // Batches are matched by mesh pointer, not by content. Emptied batches stay in the list,
        // so a mesh that flies again finds its old one here.
        for (auto& existing : manager->renderBatches)
            if (existing->mesh == animation->mesh) batch = existing.get();
        if (!batch) {
            manager->renderBatches.push_back(std::make_unique<Batch>());
            batch = manager->renderBatches.back().get();
            batch->mesh = animation->mesh;
        }
    }

    const Matrix4x4 local = Matrix4x4::TRS(localPosition.position, localPosition.rotation, localPosition.scale);
    animation->items.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        RenderData& item = animation->items[static_cast<std::size_t>(i)];
        // The item is already in its batch but stays hidden until Launch, so waiting copies do not
        // pile up at the source.
        item.draw = false;
        item.localMatrix = local;
        const float yaw = static_cast<float>(engine::Random::Range(0, 360));
        // The random yaw is stored only in this matrix, and Launch reads it back as the start
        // rotation. Scale stays one here because the model's own scale belongs to localMatrix.
        item.worldMatrix = Matrix4x4::TRS(animation->lastFrom, Quaternion::AngleAxis(yaw, Vector3::up()), Vector3::one());
        if (batch) batch->entries.push_back({animation, i});
    }
    if (n == 0) return;

    // The spacing blends from T/30 to T/40 by the whole quotient n / cap, so only the two ends
    // occur: T/40 for a full animation, T/30 otherwise.
    const float t = animation->time;
    const float blend = std::clamp(static_cast<float>(n / std::max(MAX_DISPLAY_ITEMS, 1)), 0.0f, 1.0f);
    // With a time of 1.5 s and a cap of 32, 10 items start 0.05 s apart and 32 items start 0.0375
    // s apart, so the last of the 32 starts after about 1.16 s.
    const float spacing = t / 30.0f + (t / 40.0f - t / 30.0f) * blend;
    for (int i = 0; i < n; ++i)
        Tavik::Core::CInvoker::InvokeDelayed([animation, i] { Launch(animation, i); }, static_cast<float>(i) * spacing);
}

void TransferAnimation::Launch(const std::shared_ptr<Animation>& animation, int index) {
    RenderData& item = animation->items[static_cast<std::size_t>(index)];
    // The start is read once per item at its launch: with a moving source, later items leave from
    // its newer position, while a flight under way keeps its own start.
    const Vector3 startPos = animation->FromPosition();
    const Quaternion startRot = item.worldMatrix.rotation();
    // The start rotation is a pure yaw, so multiplying on the right by a turn about up still spins
    // the item about the vertical axis.
    const Quaternion endRot = startRot * Quaternion::AngleAxis(animation->rotation, Vector3::up());
    item.draw = true;
    if (animation->timing == PerItemCallbackTiming::ON_BEGIN && animation->perItemCallback) animation->perItemCallback();

    std::shared_ptr<Animation> shared = animation;
    auto onFrame = [shared, index, startPos, startRot, endRot](float t) {
        if (!shared->render) return;
        // Read on every step, so the flight bends towards a moving target and ends on it.
        const Vector3 target = shared->ToPosition();
        const float along = std::clamp(t, 0.0f, 1.0f);
        // A straight line plus a sine hump: with a height of 4, the item is 4 units above the line
        // at t = 0.5, about 2.83 above it at t = 0.25, and back on it at t = 1.
        const Vector3 position = startPos + (target - startPos) * along +
                                 Vector3::up() * (FastSin(t * std::numbers::pi_v<float>) * shared->height);
        const Quaternion rotation = Quaternion::Slerp(startRot, endRot, t);
        shared->items[static_cast<std::size_t>(index)].worldMatrix = Matrix4x4::TRS(position, rotation, Vector3::one());
    };
    auto onComplete = [shared, index] {
        RenderData& landed = shared->items[static_cast<std::size_t>(index)];
        if (shared->render) {
            if (shared->playHaptics) HapticUtil::LimitedHaptic(0.1f, engine::HapticKind::Selection);
            landed.draw = false;
            // Only marks the record; OnLateFrame removes the entry later, so no batch is changed
            // from inside a tween.
            landed.finished = true;
            // Every second item shows the effect: five items give three, at indices 0, 2 and 4.
            if (index % 2 == 0) FrameworkEffects::MakeCollectEndEffect(shared->ToPosition());
        } else {
            landed.finished = true;
        }
        if (shared->timing == PerItemCallbackTiming::ON_FINISH && shared->perItemCallback) shared->perItemCallback();
        // The last index is launched last and flies as long as the others, so its landing stands
        // for the end of the whole animation. Its per-item callback runs before this one.
        if (index == static_cast<int>(shared->items.size()) - 1 && shared->callback) shared->callback();
    };
    Tavik::Core::SimpleAnimation::Animate(animation->time, 0.0f, Tavik::Core::SimpleAnimation::TimeStep::SMOOTH,
                                          std::move(onFrame), std::move(onComplete));
}

// ---- 3. Sizing and the arc --------------------------------------------------------------

Vector3 TransferAnimation::FindMeshScale(const engine::Mesh& mesh, float maxWorldSize) {
    const Vector3 size = mesh.bounds().size();
    float side = size.z;
    if (size.x > size.y && size.x > size.z)
        side = size.x;
    else if (size.y > size.x && size.y > size.z)
        side = size.y;
    // A flat or empty mesh has no side to fit; it keeps its own size.
    if (!(side > 0)) return Vector3::one();
    // A mesh of size (2, 4, 1) fitted to 1 has the side 4, so every axis is scaled by 0.25 and the
    // proportions stay.
    const float s = maxWorldSize / side;
    return Vector3(s, s, s);
}

float TransferAnimation::FastSin(float x) {
    // One turn is added or removed at most, which is why the input may not go beyond ±3π: 4
    // becomes about -2.28.
    if (x < -3.1415927f)
        x += 6.2831855f;
    else if (x > 3.1415927f)
        x -= 6.2831855f;
    // This parabola meets the sine at 0, ±π/2 and ±π, and the next line pulls it closer in
    // between. At π/4 it gives 0.75, corrected to about 0.7078, where the true sine is about
    // 0.7071.
    const float y = 1.2732395f * x - 0.40528473f * x * std::abs(x);
    return y + 0.225f * (y * std::abs(y) - y);
}

// ---- 4. Drawing -------------------------------------------------------------------------

void TransferAnimation::OnLateFrame() {
    // One call takes at most this many instances: the engine's cap, within the 1024 of a chunk.
    constexpr std::size_t kChunk = std::min<std::size_t>(1024, engine::Graphics::kMaxInstancesPerDraw);
    for (auto& batch : renderBatches) {
        if (batch->entries.empty()) continue;
        matrixScratch.clear();
        for (const Batch::Entry& entry : batch->entries) {
            const RenderData& data = entry.data();
            // The model's pose applies first, then the flight pose, so an offset inside the model
            // turns with the spinning item. The reverse order would spin the item's world position
            // about the origin.
            if (data.draw) matrixScratch.push_back(data.worldMatrix * data.localMatrix);
        }
        // The oldest entry's materials serve every entry of the mesh.
        const Materials& materials = batch->entries.front().animation->materials;
        const std::span<const Matrix4x4> all(matrixScratch);
        // With chunks of 1024, 2500 visible items are drawn as 1024, 1024 and 452. With no visible
        // item the loop does not run and nothing is submitted.
        for (std::size_t start = 0; start < all.size(); start += kChunk) {
            const std::span<const Matrix4x4> chunk = all.subspan(start, std::min(kChunk, all.size() - start));
            const int subMeshes = batch->mesh->subMeshCount();
            for (std::size_t s = 0; s < materials.size(); ++s) {
                // Materials beyond the mesh's sub-meshes are ignored, and a sub-mesh without a
                // material is not drawn.
                if (static_cast<int>(s) >= subMeshes) break;
                engine::Graphics::DrawMeshInstanced(batch->mesh, static_cast<int>(s), materials[s], chunk);
            }
        }
    }
    // Must follow the drawing, which borrows its materials from the oldest entry: erasing that
    // entry may release the animation that owns them.
    for (auto& batch : renderBatches)
        std::erase_if(batch->entries, [](const Batch::Entry& entry) { return entry.data().finished; });
}
