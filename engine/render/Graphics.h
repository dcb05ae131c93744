#pragma once
// Graphics: immediate drawing of meshes without scene objects. Headless, a draw is recorded,
// not rasterised: tests and tools read the calls of the current frame.
//
// A frame's list starts empty: the first draw of a new frame (Time::frameCount changed) drops
// the previous frame's calls, and reading in a later frame gives an empty list, so draws made in
// OnLateFrame are read after Engine::Step as that frame's. Without a running engine the frame
// never changes; a host or test calls BeginFrame() to start a new list.
//
// The lists keep their storage from frame to frame (the calls' matrix arrays too), so drawing
// the same things every frame allocates nothing once warm.

#include <memory>
#include <span>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class Camera;

struct DrawMeshCall {
    std::shared_ptr<Mesh> mesh;
    Matrix4x4 matrix;
    std::shared_ptr<Material> material;
    int layer = 0;
    // None: drawn by every camera.
    Ref<Camera> camera;
    int subMeshIndex = 0;
};

struct DrawMeshInstancedCall {
    std::shared_ptr<Mesh> mesh;
    int subMeshIndex = 0;
    std::shared_ptr<Material> material;
    std::vector<Matrix4x4> matrices;
    int layer = 0;
    Ref<Camera> camera;
};

class Graphics {
public:
    // The most instances one instanced draw takes; callers split larger sets.
    static constexpr int kMaxInstancesPerDraw = 1023;

    // A missing mesh or material, or a sub-mesh the mesh does not have, is an error (logged)
    // and records nothing.
    static void DrawMesh(const std::shared_ptr<Mesh>& mesh, const Matrix4x4& matrix,
                         const std::shared_ptr<Material>& material, int layer, Camera* camera = nullptr,
                         int subMeshIndex = 0);
    // Draws the first `count` matrices (all when negative; at most as many as given). Zero
    // instances record nothing; more than kMaxInstancesPerDraw is an error that records nothing,
    // as the engine cannot take them in one call.
    static void DrawMeshInstanced(const std::shared_ptr<Mesh>& mesh, int subMeshIndex,
                                  const std::shared_ptr<Material>& material, std::span<const Matrix4x4> matrices,
                                  int count = -1, int layer = 0, Camera* camera = nullptr);

    // This frame's calls, in call order.
    static std::span<const DrawMeshCall> drawMeshCalls();
    static std::span<const DrawMeshInstancedCall> drawMeshInstancedCalls();
    // The instances of this frame's instanced calls, summed.
    static int instancedCount();

    // Starts a new, empty list for the current frame.
    static void BeginFrame();
};

}  // namespace engine
