#pragma once
// PixelTarget: where the software rasterisers write: width x height colours (rows from the
// bottom) and, when there is one, a depth buffer of the same size. It owns nothing, so the
// same drawing code fills a render texture on the frame thread or a plain buffer on a worker.

#include <cstddef>
#include <vector>

#include "engine/render/Color32.h"
#include "engine/render/RenderTexture.h"

namespace engine {

struct PixelTarget {
    int width = 0;
    int height = 0;
    Color32* pixels = nullptr;
    // Null: no depth test.
    float* depth = nullptr;

    // A created render texture's buffers.
    static PixelTarget Of(RenderTexture& texture) {
        return {texture.width(), texture.height(), texture.pixels().data(),
                texture.depthBuffer().empty() ? nullptr : texture.depthBuffer().data()};
    }
    // Buffers of the target's size, as a new render texture has them (transparent black,
    // depth at the far plane).
    static PixelTarget Of(int width, int height, std::vector<Color32>& pixels, std::vector<float>* depth) {
        const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        pixels.assign(count, Color32{});
        if (depth) depth->assign(count, 1.0f);
        return {width, height, pixels.data(), depth ? depth->data() : nullptr};
    }
};

}  // namespace engine
