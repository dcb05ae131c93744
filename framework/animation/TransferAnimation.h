#pragma once
// TransferAnimation: every flight of collected or spent items in the game. A few copies of an
// item's model fly one after another from a source to a target along an arc, spinning about
// the vertical axis; the caller hears of each launch or landing and of the end.
//
// Sections:
//   1. Records (RenderData, PositionRotationScale, PerItemCallbackTiming)
//   2. Starting animations and the helpers of sizing and the arc
//   3. The manager (drawing late in each frame)
//
// Flying items are never scene objects: each is one record, and all records of one mesh are
// drawn together by instanced drawing late in the frame. Launches are delayed calls on real
// time; each flight is a tween on scaled time. An animation cannot be cancelled. Source and
// target are held weakly: once one is gone the flight uses its last known position.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "framework/runtime/SafeInstancedManagerComponent.h"

namespace engine {
class Material;
class Mesh;
class Transform;
}  // namespace engine

class TransferAnimation : public Tavik::Core::SafeInstancedManagerComponent<TransferAnimation> {
public:
    // ---- 1. Records ---------------------------------------------------------------------

    enum class PerItemCallbackTiming { ON_BEGIN = 0, ON_FINISH = 1 };

    // One flying item.
    struct RenderData {
        bool finished = false;
        bool draw = true;
        engine::Matrix4x4 localMatrix;  // the model's own pose
        engine::Matrix4x4 worldMatrix;  // the item's flight pose
    };

    // The model's pose inside its flying frame.
    struct PositionRotationScale {
        engine::Vector3 position;
        engine::Quaternion rotation = engine::Quaternion::identity();
        engine::Vector3 scale = engine::Vector3::one();
        PositionRotationScale() = default;
        PositionRotationScale(engine::Vector3 p, engine::Quaternion r, engine::Vector3 s)
            : position(p), rotation(r), scale(s) {}
    };

    using Callback = std::function<void()>;
    using Materials = std::vector<std::shared_ptr<engine::Material>>;

    // ---- 2. Starting animations ---------------------------------------------------------

    // The most items one animation flies: 32 until the manager is made, then the settings'
    // maximum.
    static inline std::int32_t MAX_DISPLAY_ITEMS = 32;

    // Flies min(amount, MAX_DISPLAY_ITEMS) items (rounded up) of `mesh` from `fromPos` to
    // `toPos`. An amount of 0 or less starts nothing and calls nothing.
    static void CreateAnimation(std::shared_ptr<engine::Mesh> mesh, Materials materials,
                                PositionRotationScale localPosition, double amount, engine::Transform* fromPos,
                                engine::Transform* toPos, bool playHaptics, Callback callback = nullptr,
                                Callback perItemCallback = nullptr,
                                PerItemCallbackTiming perItemCallbackTiming = PerItemCallbackTiming::ON_FINISH,
                                bool render = true);

    // The uniform scale that brings the mesh's dominant side to `maxWorldSize`: the x side when
    // it is strictly the largest, else the y side when it is, else the z side.
    static engine::Vector3 FindMeshScale(const engine::Mesh& mesh, float maxWorldSize);
    // A fast sine for -3π..3π: exact at 0, ±π/2 and ±π.
    static float FastSin(float x);

    // The settings' values, read anew each time (the defaults when the asset is missing).
    static float animationTime();
    static float animationHeight();
    static float animationRotation();

    // ---- 3. The manager -----------------------------------------------------------------

    // Items of one mesh, in the order they were started.
    struct Batch;

    // Items currently waiting, flying or landed but not yet dropped, over all meshes.
    std::size_t batchedItemCount() const;
    std::size_t batchCount() const { return renderBatches.size(); }

    TransferAnimation();
    ~TransferAnimation() override;

    void OnCreate() override;
    void OnLateFrame() override;

    struct Animation;

private:
    static void Launch(const std::shared_ptr<Animation>& animation, int index);

    std::vector<std::unique_ptr<Batch>> renderBatches;
    // Reused by every draw, so drawing allocates nothing once warm.
    std::vector<engine::Matrix4x4> matrixScratch;
};
