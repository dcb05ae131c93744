#pragma once
// RenderTexture: an off-screen target a Camera renders into: a colour buffer of Color32 (rows
// from the bottom) and, when it has depth bits, a depth buffer. Texture2D::ReadPixels reads
// the active one back.
//
// Sections:
//   1. Creation, Create/Release
//   2. Pixels and depth (what the rasteriser writes and tests read)
//   3. The active target
//   4. Temporary targets (a pool keyed by size, depth and format)
//
// The buffers exist between Create() and Release(); rendering into a target that is not
// created creates it first, as a camera would. The active target is held weakly: a target that
// its owner frees stops being active rather than dangling.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Color32.h"
#include "engine/render/Texture.h"

namespace engine {

enum class RenderTextureFormat { ARGB32, Default, Depth, ARGBHalf, RGB565, R8, RFloat };

std::span<const EnumEntry> EnumNamesOf(RenderTextureFormat);

class RenderTexture : public Texture {
public:
    // ---- 1. Creation ----
    // `depth` is the depth buffer's bits: 0 (none), 16, 24 or 32 (other values count as 24).
    RenderTexture(int width, int height, int depth = 24, RenderTextureFormat format = RenderTextureFormat::ARGB32);

    int depth() const { return depth_; }
    RenderTextureFormat format() const { return format_; }
    int antiAliasing = 1;

    // Allocates the buffers (cleared to transparent black, depth to the far plane). True when
    // it is created afterwards (also when it already was).
    bool Create();
    // Frees the buffers; the object stays usable and is created again on the next render.
    void Release();
    bool IsCreated() const { return created_; }

    // ---- 2. Pixels and depth ----
    // Empty while not created.
    const std::vector<Color32>& pixels() const { return pixels_; }
    std::vector<Color32>& pixels() { return pixels_; }
    // One value per pixel, 0 (near) .. 1 (far); empty without depth bits or while not created.
    const std::vector<float>& depthBuffer() const { return depthBuffer_; }
    std::vector<float>& depthBuffer() { return depthBuffer_; }
    // Transparent black outside the target or while not created.
    Color32 GetPixel(int x, int y) const;
    // Clears the colour and/or the depth buffer (creating the target when needed).
    void Clear(bool clearColor, bool clearDepth, Color color);

    // ---- 3. The active target ----
    // The target that ReadPixels reads; null means the screen.
    static std::shared_ptr<RenderTexture> active();
    static void SetActive(const std::shared_ptr<RenderTexture>& target);

    // ---- 4. Temporary targets ----
    // A created target of this description from the pool, or a new one. The pool keeps it alive
    // until ReleaseTemporary hands it back for reuse.
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                       RenderTextureFormat format = RenderTextureFormat::ARGB32);
    // Returns a temporary target to the pool. Anything that did not come from GetTemporary, or
    // was already returned, is ignored with a warning.
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& target);
    // Frees every pooled target that is not in use (hosts call it on memory pressure; tests to
    // start clean).
    static void ClearTemporaryPool();
    static std::size_t temporaryPoolSize();

private:
    int depth_;
    RenderTextureFormat format_;
    bool created_ = false;
    std::vector<Color32> pixels_;
    std::vector<float> depthBuffer_;
};

}  // namespace engine
