#pragma once
// Texture: what every image the engine draws has in common: a size in pixels and how it is
// sampled. Texture2D (pixels in memory) and RenderTexture (a render target) derive from it.
//
// Textures are assets, not scene objects: their owner holds them by std::shared_ptr (a
// material, a sprite, an interface image), and a destroyed owner frees them.

#include <span>

#include "engine/core/Object.h"
#include "engine/types/Fields.h"

namespace engine {

enum class FilterMode { Point, Bilinear, Trilinear };
enum class TextureWrapMode { Repeat, Clamp, Mirror, MirrorOnce };

std::span<const EnumEntry> EnumNamesOf(FilterMode);
std::span<const EnumEntry> EnumNamesOf(TextureWrapMode);

class Texture : public Object {
public:
    // The largest side the engine accepts; larger requests are clamped so that a size from
    // outside input can never ask for gigabytes.
    static constexpr int kMaxSize = 8192;

    int width() const { return width_; }
    int height() const { return height_; }

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;
    int anisoLevel = 1;

protected:
    Texture() = default;
    Texture(int width, int height) { SetSize(width, height); }
    static int ClampSize(int size) { return size < 1 ? 1 : (size > kMaxSize ? kMaxSize : size); }
    void SetSize(int width, int height) {
        width_ = ClampSize(width);
        height_ = ClampSize(height);
    }

private:
    int width_ = 1;
    int height_ = 1;
};

}  // namespace engine
