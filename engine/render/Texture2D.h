#pragma once
// Texture2D: an image in memory, RGBA8 pixels in rows from the bottom (row 0 is the lowest
// row, as in every engine coordinate with y up), with PNG encode and decode.
//
// Sections:
//   1. Creation and size
//   2. Pixels (single, bulk, bilinear sample)
//   3. Reading back a render target (ReadPixels)
//   4. PNG and JPEG (EncodeToPNG, LoadImage)
//
// The format is a label for callers that ask; the pixels are always stored as Color32. There is
// no GPU copy: Apply only marks the pixels as uploaded, so tests can tell whether it was called.
// LoadImage takes outside bytes: anything that is not a valid PNG or JPEG of a sane size is
// refused with an error and leaves the texture unchanged.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Result.h"
#include "engine/math/Rect.h"
#include "engine/render/Color32.h"
#include "engine/render/Texture.h"

namespace engine {

// RG32: two channels of 16 bits each.
enum class TextureFormat { Alpha8, RGB24, RGBA32, ARGB32, RGB565, RGBA4444, BGRA32, R8, RFloat, RGBAFloat, RG32 };

std::span<const EnumEntry> EnumNamesOf(TextureFormat);

class Texture2D : public Texture {
public:
    // ---- 1. Creation and size ----
    // Sizes are clamped to 1..kMaxSize. New pixels are transparent black.
    Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = true,
              bool linear = false);

    TextureFormat format() const { return format_; }
    bool mipChain() const { return mipChain_; }
    bool linear() const { return linear_; }
    // New size (and format); the pixels are cleared.
    void Reinitialize(int width, int height, TextureFormat format);
    void Reinitialize(int width, int height) { Reinitialize(width, height, format_); }

    // Formats this engine can hold. Every listed one is stored as RGBA8.
    static bool SupportsFormat(TextureFormat format);

    // ---- 2. Pixels ----
    // Coordinates outside the texture wrap or clamp according to wrapMode.
    Color GetPixel(int x, int y) const;
    Color32 GetPixel32(int x, int y) const;
    // Outside the texture: nothing happens.
    void SetPixel(int x, int y, Color color);
    void SetPixel32(int x, int y, Color32 color);
    // Bilinear sample at normalised coordinates (0..1 over the whole texture, pixel centres at
    // (i + 0.5) / size), honouring wrapMode.
    Color GetPixelBilinear(float u, float v) const;

    std::vector<Color> GetPixels() const;
    const std::vector<Color32>& GetPixels32() const { return pixels_; }
    // The array must hold width x height colours, bottom row first; any other length is an
    // error (logged) and changes nothing.
    void SetPixels(std::span<const Color> colors);
    void SetPixels32(std::span<const Color32> colors);
    // Every pixel.
    void Fill(Color32 color);

    // There is no GPU copy; Apply marks the current pixels as uploaded.
    void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
    // True after a pixel change until the next Apply.
    bool hasUnappliedChanges() const { return dirty_; }
    int applyCount() const { return applyCount_; }

    // ---- 3. ReadPixels ----
    // Copies the `source` rectangle (pixels, origin bottom left) of the active render target
    // (RenderTexture::active()) into this texture with its lower left corner at (destX, destY).
    // The part outside either texture is skipped. With no active, created render target there
    // is nothing to read: an error is logged and the texture is unchanged.
    void ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps = true);

    // ---- 4. PNG and JPEG ----
    // 8-bit RGBA PNG of the current pixels (top row first, as PNG stores it).
    std::vector<std::uint8_t> EncodeToPNG() const;
    // The same for width x height pixels in this class's order (bottom row first). It touches
    // no engine object, so any thread may encode a copy of a texture's pixels.
    static Result<std::vector<std::uint8_t>> EncodePNG(int width, int height, std::span<const Color32> pixels);
    // Decodes a PNG or a JPEG (told apart by their signatures) and replaces the size and pixels
    // with it (the format becomes RGBA32). A damaged input, one of neither kind, or an image
    // larger than kMaxSize on a side fails with a message and leaves the texture as it was.
    Result<void> LoadImage(std::span<const std::uint8_t> bytes, bool markNonReadable = false);

private:
    Result<void> LoadJpeg(std::span<const std::uint8_t> bytes);
    void TakeDecoded(int width, int height, std::vector<Color32> pixels);
    int WrapX(int x) const;
    int WrapY(int y) const;
    int Wrap(int i, int size) const;

    TextureFormat format_;
    bool mipChain_;
    bool linear_;
    bool dirty_ = false;
    int applyCount_ = 0;
    std::vector<Color32> pixels_;
};

}  // namespace engine
