/*
 * Records mesh draws into one process-wide list that tests and tools read back. A draw is checked
 * first, then Current empties the list if the frame has changed, and the call is written into the
 * next slot, reusing one from an earlier frame where it can. Reading goes through Current too, so
 * a read can also empty the list. The shared recording has no lock, so drawing and reading must
 * not overlap between threads.
 */
#include "engine/render/Graphics.h"

#include <algorithm>
#include <string>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/render/Camera.h"

namespace engine {

namespace {

struct Recording {
    // Elements past the counts are spare storage from earlier frames.
    std::vector<DrawMeshCall> meshCalls;
    // Calls in use, at most meshCalls.size(). After a frame of five draws and then one of three,
    // this is 3 and slots 3 and 4 are spare.
    std::size_t meshCount = 0;
    std::vector<DrawMeshInstancedCall> instancedCalls;
    std::size_t instancedCount = 0;
    int frame = -1;
};

Recording& TheRecording() {
    static Recording recording;
    return recording;
}

// Only the slots in use need clearing, as those past the counts were cleared by an earlier Reset
// or never filled. Stamping the frame last keeps Current from emptying the list again within the
// same frame.
void Reset(Recording& r) {
    // Drop the references (the assets may go) but keep the vectors and their capacity.
    for (std::size_t i = 0; i < r.meshCount; ++i) {
        r.meshCalls[i].mesh.reset();
        r.meshCalls[i].material.reset();
    }
    for (std::size_t i = 0; i < r.instancedCount; ++i) {
        r.instancedCalls[i].mesh.reset();
        r.instancedCalls[i].material.reset();
        r.instancedCalls[i].matrices.clear();
    }
    r.meshCount = 0;
    r.instancedCount = 0;
    r.frame = Time::frameCount();
}

// The recording of the current frame, emptied first when the frame has moved on.
Recording& Current() {
    Recording& r = TheRecording();
    // Compares for a difference rather than an increase, so a frame count that restarts lower also
    // begins a new list.
    if (r.frame != Time::frameCount()) Reset(r);
    return r;
}

bool CheckDraw(const char* operation, const std::shared_ptr<Mesh>& mesh, const std::shared_ptr<Material>& material,
               int subMeshIndex) {
    if (!mesh || !material) {
        Debug::LogError(std::string(operation) + ": " + (mesh ? "no material" : "no mesh") + " given; nothing drawn");
        return false;
    }
    if (subMeshIndex < 0 || subMeshIndex >= mesh->subMeshCount()) {
        Debug::LogError(std::string(operation) + ": the mesh \"" + mesh->name + "\" has no sub-mesh " +
                        std::to_string(subMeshIndex) + "; nothing drawn");
        return false;
    }
    return true;
}

}  // namespace

void Graphics::DrawMesh(const std::shared_ptr<Mesh>& mesh, const Matrix4x4& matrix,
                        const std::shared_ptr<Material>& material, int layer, Camera* camera, int subMeshIndex) {
    if (!CheckDraw("Graphics.DrawMesh", mesh, material, subMeshIndex)) return;
    Recording& r = Current();
    // Grows only when no spare slot is left. A reused slot still holds its old values, so every
    // field of the call has to be assigned below.
    if (r.meshCount == r.meshCalls.size()) r.meshCalls.emplace_back();
    DrawMeshCall& call = r.meshCalls[r.meshCount++];
    call.mesh = mesh;
    call.matrix = matrix;
    call.material = material;
    call.layer = layer;
    call.camera = camera;
    call.subMeshIndex = subMeshIndex;
}

void Graphics::DrawMeshInstanced(const std::shared_ptr<Mesh>& mesh, int subMeshIndex,
                                 const std::shared_ptr<Material>& material, std::span<const Matrix4x4> matrices,
                                 int count, int layer, Camera* camera) {
    if (!CheckDraw("Graphics.DrawMeshInstanced", mesh, material, subMeshIndex)) return;
    // With 10 matrices, a count of -1 takes 10, 4 takes 4 and 50 takes 10.
    std::size_t n = count < 0 ? matrices.size() : std::min(matrices.size(), static_cast<std::size_t>(count));
    if (n == 0) return;
    if (n > static_cast<std::size_t>(kMaxInstancesPerDraw)) {
        Debug::LogError("Graphics.DrawMeshInstanced: " + std::to_string(n) + " instances in one call, more than " +
                        std::to_string(kMaxInstancesPerDraw) + "; nothing drawn");
        return;
    }
    Recording& r = Current();
    if (r.instancedCount == r.instancedCalls.size()) r.instancedCalls.emplace_back();
    DrawMeshInstancedCall& call = r.instancedCalls[r.instancedCount++];
    call.mesh = mesh;
    call.subMeshIndex = subMeshIndex;
    call.material = material;
    // The matrices are copied, so the caller may reuse its array at once; assign keeps the slot's
    // earlier capacity when that is enough.
    call.matrices.assign(matrices.begin(), matrices.begin() + static_cast<std::ptrdiff_t>(n));
    call.layer = layer;
    call.camera = camera;
}

std::span<const DrawMeshCall> Graphics::drawMeshCalls() {
    // The span points into the recording: a later draw may reallocate the vector, and a reset
    // clears the entries, so use it before either happens.
    const Recording& r = Current();
    return {r.meshCalls.data(), r.meshCount};
}

std::span<const DrawMeshInstancedCall> Graphics::drawMeshInstancedCalls() {
    const Recording& r = Current();
    return {r.instancedCalls.data(), r.instancedCount};
}

int Graphics::instancedCount() {
    int total = 0;
    for (const DrawMeshInstancedCall& c : drawMeshInstancedCalls()) total += static_cast<int>(c.matrices.size());
    return total;
}

// Resets even when the frame count has not moved, which Current would not do.
void Graphics::BeginFrame() { Reset(TheRecording()); }

}  // namespace engine
