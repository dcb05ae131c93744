/*
 * Holds an image as one array of Color32, row after row from the bottom, and converts it to and
 * from colours, render targets and image files. The array must hold exactly width() x height()
 * entries, because the pixel accessors index it from those sizes. Reads outside the image go
 * through the wrap mode, while writes there are dropped. Methods that change pixels after
 * construction set dirty_, and Apply clears it. Image files are decoded into a separate buffer
 * that TakeDecoded moves in as the last step, so a failed load has touched nothing.
 */
#include "engine/render/Texture2D.h"

// Sections:
//   1. Enum names
//   2. Creation and size
//   3. Pixels
//   4. ReadPixels
//   5. PNG (libpng's simplified API, which reports errors as values and never jumps out)
//   6. JPEG (libjpeg, whose errors jump back to the decoder's own frame)

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log/Debug.h"
#include "engine/render/RenderTexture.h"

namespace engine {

static_assert(sizeof(Color32) == 4, "pixels are handed to libpng as packed RGBA bytes");

// ---- 1. Enum names ----------------------------------------------------------------------

std::span<const EnumEntry> EnumNamesOf(FilterMode) {
    // These numbers repeat the enumerators' implicit values, so a change in the enum's order has
    // to be made here too.
    static constexpr EnumEntry names[] = {{"Point", 0}, {"Bilinear", 1}, {"Trilinear", 2}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(TextureWrapMode) {
    static constexpr EnumEntry names[] = {{"Repeat", 0}, {"Clamp", 1}, {"Mirror", 2}, {"MirrorOnce", 3}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(TextureFormat) {
    // SupportsFormat searches this table, so a format left out here is reported as unsupported.
    static constexpr EnumEntry names[] = {{"Alpha8", 0},   {"RGB24", 1},    {"RGBA32", 2}, {"ARGB32", 3},
                                          {"RGB565", 4},   {"RGBA4444", 5}, {"BGRA32", 6}, {"R8", 7},
                                          {"RFloat", 8},   {"RGBAFloat", 9}, {"RG32", 10}};
    return names;
}

// ---- 2. Creation and size ---------------------------------------------------------------

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipChain, bool linear)
    : Texture(width, height), format_(format), mipChain_(mipChain), linear_(linear) {
    // Uses the clamped size, not the parameters: a request for 0x10 makes a 1x10 texture, which
    // needs 10 pixels.
    pixels_.assign(static_cast<std::size_t>(this->width()) * static_cast<std::size_t>(this->height()), Color32{});
}

void Texture2D::Reinitialize(int width, int height, TextureFormat format) {
    SetSize(width, height);
    format_ = format;
    // assign overwrites the old contents even when the pixel count stays the same.
    pixels_.assign(static_cast<std::size_t>(this->width()) * static_cast<std::size_t>(this->height()), Color32{});
    dirty_ = true;
}

bool Texture2D::SupportsFormat(TextureFormat format) {
    // The argument's value is ignored; its type only picks the overload. A number cast to
    // TextureFormat without an entry in the table gives false.
    for (const EnumEntry& e : EnumNamesOf(TextureFormat{})) {
        if (e.value == static_cast<std::int64_t>(format)) return true;
    }
    return false;
}

// ---- 3. Pixels --------------------------------------------------------------------------

int Texture2D::Wrap(int i, int size) const {
    // The result indexes pixels_ directly, so it must land in 0..size - 1. ClampSize keeps size at
    // 1 or more, so no remainder below divides by zero.
    switch (wrapMode) {
        case TextureWrapMode::Clamp:
            return std::clamp(i, 0, size - 1);
        case TextureWrapMode::Mirror: {
            // The image and its reflection together repeat every 2 * size pixels. With size 4, i =
            // 5 gives m = 5 and pixel 8 - 1 - 5 = 2; i = -1 gives m = 7 and pixel 0, so the edge
            // pixel appears twice in a row.
            int period = 2 * size;
            int m = ((i % period) + period) % period;
            return m < size ? m : period - 1 - m;
        }
        case TextureWrapMode::MirrorOnce: {
            // Reflects once about the lower edge, then clamps. With size 4, -1 becomes 0 and -3
            // becomes 2, while -9 becomes 8 and is held at 3.
            int m = i < 0 ? -i - 1 : i;
            return std::clamp(m, 0, size - 1);
        }
        case TextureWrapMode::Repeat:
        default:
            // The remainder of a negative number is negative in C++, hence the added size: with
            // size 4, -1 % 4 is -1, plus 4 is 3, the last pixel.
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
    // Unlike GetPixel32 this ignores wrapMode, and a dropped write leaves dirty_ as it was.
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(x)] = color;
    dirty_ = true;
}

void Texture2D::SetPixel(int x, int y, Color color) { SetPixel32(x, y, Color32::FromColor(color)); }

Color Texture2D::GetPixelBilinear(float u, float v) const {
    // std::clamp passes NaN through, and converting NaN to int is undefined, so such input is
    // answered with the lower left pixel.
    if (!std::isfinite(u) || !std::isfinite(v)) return GetPixel(0, 0);
    // Keep the coordinates in a range where the float-to-int conversion below is defined; the
    // wrap modes repeat or clamp beyond it anyway.
    u = std::clamp(u, -1000.0f, 1000.0f);
    v = std::clamp(v, -1000.0f, 1000.0f);
    // Subtracting half a pixel measures from pixel centres. With width 4, u = 0.5 gives fx = 1.5,
    // so pixels 1 and 2 blend evenly. At u = 0, fx is -0.5 and x0 is -1, and the wrap mode decides
    // which pixel stands in for the missing neighbour.
    float fx = u * static_cast<float>(width()) - 0.5f;
    float fy = v * static_cast<float>(height()) - 0.5f;
    // A plain cast would round -0.5 up to 0 and make the blend weight negative; floor keeps tx and
    // ty from dropping below 0.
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
    // The exact count keeps the copy below inside both arrays.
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
    // The count goes up even when nothing had changed, and Reinitialize doesn't reset it.
    dirty_ = false;
    ++applyCount_;
}

// ---- 4. ReadPixels ----------------------------------------------------------------------

namespace {

// Rounds a float pixel coordinate into an int range without an out-of-range conversion.
int ToPixel(float v, int lo, int hi) {
    // Both infinities give lo as well, so in ReadPixels an infinite upper edge makes the range
    // empty rather than huge.
    if (!std::isfinite(v)) return lo;
    return static_cast<int>(std::clamp(std::round(v), static_cast<float>(lo), static_cast<float>(hi)));
}

}  // namespace

void Texture2D::ReadPixels(Rect source, int destX, int destY, bool /*recalculateMipMaps*/) {
    // The local shared_ptr keeps the target alive for the whole copy.
    std::shared_ptr<RenderTexture> target = RenderTexture::active();
    if (!target || !target->IsCreated()) {
        Debug::LogError(target ? "Texture2D.ReadPixels: the active render texture \"" + target->name +
                                     "\" is not created (released?); nothing was read"
                               : std::string("Texture2D.ReadPixels: no render texture is active; nothing was read"));
        return;
    }
    // Limits every coordinate to 32768 either way. The largest sum below, 32768 + 65536, then fits
    // an int, and a huge rectangle can't make the loops run without end.
    const int big = 4 * kMaxSize;
    int sx0 = ToPixel(source.xMin(), -big, big);
    int sy0 = ToPixel(source.yMin(), -big, big);
    int sx1 = ToPixel(source.xMax(), -big, big);
    int sy1 = ToPixel(source.yMax(), -big, big);
    destX = std::clamp(destX, -big, big);
    destY = std::clamp(destY, -big, big);
    for (int sy = sy0; sy < sy1; ++sy) {
        int dy = destY + (sy - sy0);
        // Skipped rows still count towards the offset, so clipping doesn't shift the image: with
        // sy0 = -3 and destY = 0, source row 0 lands in row 3.
        if (sy < 0 || sy >= target->height() || dy < 0 || dy >= height()) continue;
        for (int sx = sx0; sx < sx1; ++sx) {
            int dx = destX + (sx - sx0);
            if (sx < 0 || sx >= target->width() || dx < 0 || dx >= width()) continue;
            pixels_[static_cast<std::size_t>(dy) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(dx)] =
                target->GetPixel(sx, sy);
        }
    }
    // Set even when the rectangles didn't overlap and no pixel was copied.
    dirty_ = true;
}

// ---- 5. PNG -----------------------------------------------------------------------------

namespace {

// The decoded image may hold at most this many pixels (a 4096 x 4096 image, 64 MiB), so a
// small file that claims a huge size cannot exhaust memory.
constexpr std::uint64_t kMaxDecodedPixels = 4096ull * 4096ull;

}  // namespace

std::vector<std::uint8_t> Texture2D::EncodeToPNG() const {
    // Callers of this form see a failure only as an empty vector and a log entry; EncodePNG hands
    // back the message itself.
    auto png = EncodePNG(width(), height(), pixels_);
    if (!png) {
        Debug::LogError("Texture2D.EncodeToPNG failed: " + png.error());
        return {};
    }
    return std::move(png.value());
}

Result<std::vector<std::uint8_t>> Texture2D::EncodePNG(int width, int height, std::span<const Color32> pixels) {
    using R = Result<std::vector<std::uint8_t>>;
    // The signs are tested before the casts, where a negative side would become a huge unsigned
    // number.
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
    // The pointer stays at the start of the buffer even with a negative stride; libpng works out
    // the last row from the height.
    const void* buffer = pixels.data();
    png_alloc_size_t size = 0;
    // With no output memory given, this call only measures the encoded size; the second call
    // writes the bytes.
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
    // The second call sets size to the number of bytes it wrote, so the vector is cut to that.
    bytes.resize(size);
    return bytes;
}

namespace {

bool HasSignature(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
    // The length test comes first, so a short or empty input is never read past its end.
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

bool SizeInRange(std::uint64_t width, std::uint64_t height, std::uint64_t maxSide, std::uint64_t maxPixels) {
    // Both sides are limited before they are multiplied, so the product can't overflow. The two
    // limits differ: 8192x2048 is exactly 16777216 pixels and passes, while 8192x4096 is refused
    // although each side is allowed.
    return width != 0 && height != 0 && width <= maxSide && height <= maxSide && width * height <= maxPixels;
}

std::string SizeOutOfRange(const char* kind, std::uint64_t width, std::uint64_t height) {
    return std::string("Texture2D.LoadImage: the ") + kind + "'s size " + std::to_string(width) + "x" +
           std::to_string(height) + " is out of range";
}

}  // namespace

Result<void> Texture2D::LoadImage(std::span<const std::uint8_t> bytes, bool /*markNonReadable*/) {
    static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static constexpr std::uint8_t kJpegSignature[3] = {0xFF, 0xD8, 0xFF};
    if (HasSignature(bytes, kJpegSignature)) return LoadJpeg(bytes);
    if (!HasSignature(bytes, kPngSignature)) {
        return Result<void>::Fail("Texture2D.LoadImage: the data is neither a PNG nor a JPEG image");
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads only the header, so the size can be checked before memory is set aside for the pixels.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::string message = std::string("Texture2D.LoadImage: damaged PNG: ") + image.message;
        png_image_free(&image);
        return Result<void>::Fail(message);
    }
    if (!SizeInRange(image.width, image.height, kMaxSize, kMaxDecodedPixels)) {
        std::string message = SizeOutOfRange("PNG", image.width, image.height);
        png_image_free(&image);
        return Result<void>::Fail(message);
    }
    // Has to follow the header read, which fills in the file's own format, and precede the stride,
    // which is computed from this field. libpng then converts palette, grey or 16-bit images to
    // four bytes per pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<Color32> decoded(static_cast<std::size_t>(image.width) * image.height);
    // The negative stride puts the file's top row into the last row of the buffer.
    const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image));
    // libpng releases its read state in this call, so the success path needs no png_image_free.
    if (!png_image_finish_read(&image, nullptr, decoded.data(), stride, nullptr)) {
        std::string message = std::string("Texture2D.LoadImage: damaged PNG: ") + image.message;
        png_image_free(&image);
        return Result<void>::Fail(message);
    }
    TakeDecoded(static_cast<int>(image.width), static_cast<int>(image.height), std::move(decoded));
    return Result<void>::Ok();
}

// SetSize clamps, so the caller must have checked the size already; otherwise width() and height()
// would no longer match the number of pixels.
void Texture2D::TakeDecoded(int width, int height, std::vector<Color32> pixels) {
    SetSize(width, height);
    format_ = TextureFormat::RGBA32;
    pixels_ = std::move(pixels);
    dirty_ = true;
}

// ---- 6. JPEG ----------------------------------------------------------------------------

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the decoder with the message kept here.
struct JpegErrors {
    // Must stay the first member: JpegErrorExit casts the manager's address back to the whole
    // struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    // Lands at the setjmp in LoadJpeg, which then returns 1. The message is formatted first, while
    // the decoder's state is still intact.
    std::longjmp(errors->jump, 1);
}

// Warnings (a damaged but still decodable stream) are not fatal and are not printed.
void JpegQuiet(j_common_ptr, int) {}

}  // namespace

namespace {

// What the decoder writes. It lives in memory reached through a pointer that never changes
// after the jump point, so its contents are well defined whether or not libjpeg jumps back.
struct JpegOutput {
    // longjmp runs no destructors for the frames it leaves, so these buffers belong to LoadJpeg's
    // frame and are freed there on either path.
    std::vector<Color32> pixels;
    std::vector<std::uint8_t> row;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    // A refused size isn't a libjpeg error, so it is passed back by this flag, with width and
    // height kept for the message.
    bool outOfRange = false;
};

// Runs under LoadJpeg's setjmp, and a libjpeg call here may leave by a jump. Local variables must
// therefore need no destructor; anything that owns memory goes into out.
void DecodeJpeg(jpeg_decompress_struct* info, JpegOutput* out, std::uint64_t maxSide, std::uint64_t maxPixels) {
    jpeg_read_header(info, TRUE);
    out->width = info->image_width;
    out->height = info->image_height;
    // Checked before decompression starts and before the pixel buffer grows to the claimed size.
    if (!SizeInRange(out->width, out->height, maxSide, maxPixels)) {
        out->outOfRange = true;
        return;
    }
    // Goes between the header read, which picks defaults, and the start of decompression.
    // Greyscale files then also give three bytes per pixel, which the x * 3 indexing below relies
    // on.
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    out->pixels.resize(static_cast<std::size_t>(out->width * out->height));
    out->row.resize(static_cast<std::size_t>(info->output_width) * static_cast<std::size_t>(info->output_components));
    while (info->output_scanline < info->output_height) {
        JSAMPROW rows[1] = {out->row.data()};
        jpeg_read_scanlines(info, rows, 1);
        // JPEG rows come top first; pixels are stored bottom row first.
        const std::size_t y = out->height - info->output_scanline;
        // output_scanline has already moved past the row just read: in a 4-row image the first row
        // gives y = 4 - 1 = 3, the top, and the last gives 0. JPEG has no alpha, so each pixel is
        // opaque.
        for (std::size_t x = 0; x < out->width; ++x) {
            out->pixels[y * out->width + x] = Color32{out->row[x * 3], out->row[x * 3 + 1], out->row[x * 3 + 2], 255};
        }
    }
    // libjpeg accepts this only after all scanlines were read; the early return above skips it and
    // leaves the cleanup to LoadJpeg.
    jpeg_finish_decompress(info);
}

}  // namespace

Result<void> Texture2D::LoadJpeg(std::span<const std::uint8_t> bytes) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    // Set after jpeg_std_error, which fills in the default handlers; the default error_exit would
    // end the program.
    errors.manager.error_exit = JpegErrorExit;
    errors.manager.emit_message = JpegQuiet;
    auto output = std::make_unique<JpegOutput>();
    JpegOutput* const out = output.get();
    // Placed before the first call that can fail, since creating the decompressor can already
    // raise an error. info starts zeroed, so destroying it is valid even then.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return Result<void>::Fail(std::string("Texture2D.LoadImage: damaged JPEG: ") + errors.message);
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    DecodeJpeg(&info, out, kMaxSize, kMaxDecodedPixels);
    // Also covers the refused size, where decoding stopped after the header.
    jpeg_destroy_decompress(&info);
    if (out->outOfRange) return Result<void>::Fail(SizeOutOfRange("JPEG", out->width, out->height));
    TakeDecoded(static_cast<int>(out->width), static_cast<int>(out->height), std::move(out->pixels));
    return Result<void>::Ok();
}

}  // namespace engine
