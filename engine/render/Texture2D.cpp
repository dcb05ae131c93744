#include "engine/render/Texture2D.h"

// Sections:
//   1. Enum names
//   2. Creation and size
//   3. Pixels
//   4. ReadPixels
//   5. PNG (libpng's simplified API, which reports errors as values and never jumps out)

#include <png.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log/Debug.h"
#include "engine/render/RenderTexture.h"

namespace engine {

static_assert(sizeof(Color32) == 4, "pixels are handed to libpng as packed RGBA bytes");

// ---- 1. Enum names ----------------------------------------------------------------------

std::span<const EnumEntry> EnumNamesOf(FilterMode) {
    static constexpr EnumEntry names[] = {{"Point", 0}, {"Bilinear", 1}, {"Trilinear", 2}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(TextureWrapMode) {
    static constexpr EnumEntry names[] = {{"Repeat", 0}, {"Clamp", 1}, {"Mirror", 2}, {"MirrorOnce", 3}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(TextureFormat) {
    static constexpr EnumEntry names[] = {{"Alpha8", 0},   {"RGB24", 1},    {"RGBA32", 2}, {"ARGB32", 3},
                                          {"RGB565", 4},   {"RGBA4444", 5}, {"BGRA32", 6}, {"R8", 7},
                                          {"RFloat", 8},   {"RGBAFloat", 9}};
    return names;
}

// ---- 2. Creation and size ---------------------------------------------------------------

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear)
    : Texture(width, height), format_(format), mipChain_(mipChain), linear_(linear) {
    pixels_.assign(static_cast<std::size_t>(this->width()) * static_cast<std::size_t>(this->height()), Color32{});
}

void Texture2D::Reinitialize(int width, int height, TextureFormat format) {
    SetSize(width, height);
    format_ = format;
    pixels_.assign(static_cast<std::size_t>(this->width()) * static_cast<std::size_t>(this->height()), Color32{});
    dirty_ = true;
}

bool Texture2D::SupportsFormat(TextureFormat format) {
    for (const EnumEntry& e : EnumNamesOf(TextureFormat{})) {
        if (e.value == static_cast<std::int64_t>(format)) return true;
    }
    return false;
}

// ---- 3. Pixels --------------------------------------------------------------------------

int Texture2D::Wrap(int i, int size) const {
    switch (wrapMode) {
        case TextureWrapMode::Clamp:
            return std::clamp(i, 0, size - 1);
        case TextureWrapMode::Mirror: {
            int period = 2 * size;
            int m = ((i % period) + period) % period;
            return m < size ? m : period - 1 - m;
        }
        case TextureWrapMode::MirrorOnce: {
            int m = i < 0 ? -i - 1 : i;
            return std::clamp(m, 0, size - 1);
        }
        case TextureWrapMode::Repeat:
        default:
            return ((i % size) + size) % size;
    }
}

int Texture2D::WrapX(int x) const { return Wrap(x, width()); }
int Texture2D::WrapY(int y) const { return Wrap(y, height()); }

Color32 Texture2D::GetPixel32(int x, int y) const {
    return pixels_[static_cast<std::size_t>(WrapY(y)) * static_cast<std::size_t>(width()) +
                   static_cast<std::size_t>(WrapX(x))];
}

Color Texture2D::GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }

void Texture2D::SetPixel32(int x, int y, Color32 color) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(x)] = color;
    dirty_ = true;
}

void Texture2D::SetPixel(int x, int y, Color color) { SetPixel32(x, y, Color32::FromColor(color)); }

Color Texture2D::GetPixelBilinear(float u, float v) const {
    if (!std::isfinite(u) || !std::isfinite(v)) return GetPixel(0, 0);
    // Keep the coordinates in a range where the float-to-int conversion below is defined; the
    // wrap modes repeat or clamp beyond it anyway.
    u = std::clamp(u, -1000.0f, 1000.0f);
    v = std::clamp(v, -1000.0f, 1000.0f);
    float fx = u * static_cast<float>(width()) - 0.5f;
    float fy = v * static_cast<float>(height()) - 0.5f;
    float x0f = std::floor(fx);
    float y0f = std::floor(fy);
    float tx = fx - x0f;
    float ty = fy - y0f;
    int x0 = static_cast<int>(x0f);
    int y0 = static_cast<int>(y0f);
    Color c00 = GetPixel(x0, y0), c10 = GetPixel(x0 + 1, y0);
    Color c01 = GetPixel(x0, y0 + 1), c11 = GetPixel(x0 + 1, y0 + 1);
    Color bottom = Color::Lerp(c00, c10, tx);
    Color top = Color::Lerp(c01, c11, tx);
    return Color::Lerp(bottom, top, ty);
}

std::vector<Color> Texture2D::GetPixels() const {
    std::vector<Color> out;
    out.reserve(pixels_.size());
    for (Color32 p : pixels_) out.push_back(p.ToColor());
    return out;
}

void Texture2D::SetPixels(std::span<const Color> colors) {
    if (colors.size() != pixels_.size()) {
        Debug::LogError("Texture2D.SetPixels: " + std::to_string(colors.size()) + " colours given for a " +
                        std::to_string(width()) + "x" + std::to_string(height()) + " texture");
        return;
    }
    for (std::size_t i = 0; i < colors.size(); ++i) pixels_[i] = Color32::FromColor(colors[i]);
    dirty_ = true;
}

void Texture2D::SetPixels32(std::span<const Color32> colors) {
    if (colors.size() != pixels_.size()) {
        Debug::LogError("Texture2D.SetPixels32: " + std::to_string(colors.size()) + " colours given for a " +
                        std::to_string(width()) + "x" + std::to_string(height()) + " texture");
        return;
    }
    std::copy(colors.begin(), colors.end(), pixels_.begin());
    dirty_ = true;
}

void Texture2D::Fill(Color32 color) {
    std::fill(pixels_.begin(), pixels_.end(), color);
    dirty_ = true;
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool /*makeNoLongerReadable*/) {
    dirty_ = false;
    ++applyCount_;
}

// ---- 4. ReadPixels ----------------------------------------------------------------------

namespace {

// Rounds a float pixel coordinate into an int range without an out-of-range conversion.
int ToPixel(float v, int lo, int hi) {
    if (!std::isfinite(v)) return lo;
    return static_cast<int>(std::clamp(std::round(v), static_cast<float>(lo), static_cast<float>(hi)));
}

}  // namespace

void Texture2D::ReadPixels(Rect source, int destX, int destY, bool /*recalculateMipMaps*/) {
    std::shared_ptr<RenderTexture> target = RenderTexture::active();
    if (!target || !target->IsCreated()) {
        Debug::LogError(target ? "Texture2D.ReadPixels: the active render texture \"" + target->name +
                                     "\" is not created (released?); nothing was read"
                               : std::string("Texture2D.ReadPixels: no render texture is active; nothing was read"));
        return;
    }
    const int big = 4 * kMaxSize;
    int sx0 = ToPixel(source.xMin(), -big, big);
    int sy0 = ToPixel(source.yMin(), -big, big);
    int sx1 = ToPixel(source.xMax(), -big, big);
    int sy1 = ToPixel(source.yMax(), -big, big);
    destX = std::clamp(destX, -big, big);
    destY = std::clamp(destY, -big, big);
    for (int sy = sy0; sy < sy1; ++sy) {
        int dy = destY + (sy - sy0);
        if (sy < 0 || sy >= target->height() || dy < 0 || dy >= height()) continue;
        for (int sx = sx0; sx < sx1; ++sx) {
            int dx = destX + (sx - sx0);
            if (sx < 0 || sx >= target->width() || dx < 0 || dx >= width()) continue;
            pixels_[static_cast<std::size_t>(dy) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(dx)] =
                target->GetPixel(sx, sy);
        }
    }
    dirty_ = true;
}

// ---- 5. PNG -----------------------------------------------------------------------------

namespace {

// The decoded image may hold at most this many pixels (a 4096 x 4096 image, 64 MiB), so a
// small file that claims a huge size cannot exhaust memory.
constexpr std::uint64_t kMaxDecodedPixels = 4096ull * 4096ull;

}  // namespace

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    auto png = EncodePNG(width(), height(), pixels_);
    if (!png) {
        Debug::LogError("Texture2D.EncodeToPNG failed: " + png.error());
        return {};
    }
    return std::move(png.value());
}

Result<std::vector<std::uint8_t>> Texture2D::EncodePNG(int width, int height, std::span<const Color32> pixels) {
    using R = Result<std::vector<std::uint8_t>>;
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return R::Fail("the pixels are not " + std::to_string(width) + "x" + std::to_string(height));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Our rows run bottom-up and PNG's top-down: a negative stride tells libpng to walk the
    // buffer from its last row.
    const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    const void* buffer = pixels.data();
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, buffer, stride, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return R::Fail(message);
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, buffer, stride, nullptr)) {
        std::string message = image.message;
        png_image_free(&image);
        return R::Fail(message);
    }
    bytes.resize(size);
    return bytes;
}

Result<void> Texture2D::LoadImage(std::span<const std::uint8_t> bytes, bool /*markNonReadable*/) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof(kSignature) || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin())) {
        return Result<void>::Fail("Texture2D.LoadImage: the data is not a PNG image");
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::string message = std::string("Texture2D.LoadImage: damaged PNG: ") + image.message;
        png_image_free(&image);
        return Result<void>::Fail(message);
    }
    if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(kMaxSize) ||
        image.height > static_cast<png_uint_32>(kMaxSize) ||
        static_cast<std::uint64_t>(image.width) * image.height > kMaxDecodedPixels) {
        std::string message = "Texture2D.LoadImage: the PNG's size " + std::to_string(image.width) + "x" +
                              std::to_string(image.height) + " is out of range";
        png_image_free(&image);
        return Result<void>::Fail(message);
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<Color32> decoded(static_cast<std::size_t>(image.width) * image.height);
    const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.data(), stride, nullptr)) {
        std::string message = std::string("Texture2D.LoadImage: damaged PNG: ") + image.message;
        png_image_free(&image);
        return Result<void>::Fail(message);
    }
    SetSize(static_cast<int>(image.width), static_cast<int>(image.height));
    format_ = TextureFormat::RGBA32;
    pixels_ = std::move(decoded);
    dirty_ = true;
    return Result<void>::Ok();
}

}  // namespace engine
