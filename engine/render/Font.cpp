/*
 * Finds the regular or bold face file, opens it with FreeType on first use and serves glyph
 * bitmaps, line metrics and kerning from it. Queries go through Load, which searches the folders
 * once and remembers the outcome. Glyphs and metrics are cached per pixel size, while SelectSize
 * moves the one shared FreeType face between sizes, so it has to run before a size-dependent
 * FreeType call. Nothing here locks, so calls must stay on one thread.
 */
#include "engine/render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "engine/log/Debug.h"

namespace engine {

namespace {

constexpr const char* kRegularFile = "DejaVuSans.ttf";
constexpr const char* kBoldFile = "DejaVuSans-Bold.ttf";

// Where Debian's fonts-dejavu-core puts the faces, after the folder the environment names.
std::vector<std::filesystem::path> FontFolders() {
    std::vector<std::filesystem::path> folders;
    if (const char* dir = std::getenv("HOLE_FONTS"); dir && *dir) folders.emplace_back(dir);
    folders.emplace_back("/usr/share/fonts/truetype/dejavu");
    folders.emplace_back("/usr/share/fonts/dejavu");
    folders.emplace_back("/usr/local/share/fonts");
    return folders;
}

// Puts the size in the upper 32 bits and the codepoint in the lower 32, so no two pairs collide:
// size 16 with 'A' (65) gives 16 * 2^32 + 65 = 68719476801.
std::uint64_t GlyphKey(char32_t codepoint, int pixelSize) {
    return (static_cast<std::uint64_t>(pixelSize) << 32) | static_cast<std::uint64_t>(codepoint);
}

}  // namespace

struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int selectedSize = 0;
    std::unordered_map<std::uint64_t, Glyph> glyphs;
    std::unordered_map<int, FontMetrics> metrics;

    // The face goes before its library: FT_Done_FreeType also frees the library's faces, so the
    // reverse order would release it twice. The null checks cover a Face that Load drops half
    // opened.
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

Font::Font(bool bold) : bold_(bold) {}
Font::~Font() = default;

Font& Font::Default(bool bold) {
    static Font regular(false);
    static Font boldFace(true);
    return bold ? boldFace : regular;
}

bool Font::Load() {
    if (tried_) return face_ != nullptr;
    // Set before the search, so a failed one is neither repeated nor logged again.
    tried_ = true;
    const char* file = bold_ ? kBoldFile : kRegularFile;
    std::string looked;
    for (const auto& folder : FontFolders()) {
        const std::filesystem::path path = folder / file;
        looked += (looked.empty() ? "" : ", ") + folder.string();
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        auto face = std::make_unique<Face>();
        if (FT_Init_FreeType(&face->library) != 0) break;
        if (FT_New_Face(face->library, path.string().c_str(), 0, &face->face) != 0) {
            Debug::LogError("Font: " + path.string() + " does not load as a font face");
            continue;
        }
        face_ = std::move(face);
        return true;
    }
    Debug::LogError(std::string("Font: ") + file + " not found (looked in " + looked +
                    "); text is not drawn. Install fonts-dejavu-core or set HOLE_FONTS");
    return false;
}

bool Font::available() { return Load(); }

bool Font::SelectSize(int pixelSize) {
    if (!Load()) return false;
    if (face_->selectedSize == pixelSize) return true;
    // Width 0 tells FreeType to use the height for both.
    if (FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    face_->selectedSize = pixelSize;
    return true;
}

const Glyph& Font::GetGlyph(char32_t codepoint, int pixelSize) {
    static const Glyph empty;
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    if (!Load()) return empty;
    const std::uint64_t key = GlyphKey(codepoint, pixelSize);
    if (auto it = face_->glyphs.find(key); it != face_->glyphs.end()) return it->second;
    // The entry is stored before rasterising, so a glyph that fails stays cached as empty and is
    // not tried again. References into an unordered_map survive rehashing, so the returned one
    // stays valid as more glyphs are added.
    Glyph& glyph = face_->glyphs[key];
    if (!SelectSize(pixelSize)) return glyph;
    if (FT_Load_Char(face_->face, static_cast<FT_ULong>(codepoint), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
        return glyph;
    const FT_GlyphSlot slot = face_->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // FreeType gives the advance in 1/64 pixel: 640 becomes 10.
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // A glyph without pixels, such as a space, leaves here with its advance but no bitmap.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr) return glyph;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height));
    for (int row = 0; row < glyph.height; ++row) {
        // pitch is the distance between source rows and may exceed the width, so each row is
        // copied separately into the packed array.
        const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::copy(src, src + glyph.width, glyph.coverage.begin() + static_cast<std::ptrdiff_t>(row) * glyph.width);
    }
    return glyph;
}

FontMetrics Font::Metrics(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // Without a face the metrics are estimated from the size, so layout still gets non-zero
    // heights: size 20 gives 16, 4 and 23.
    if (!Load()) return {static_cast<float>(pixelSize) * 0.8f, static_cast<float>(pixelSize) * 0.2f,
                         static_cast<float>(pixelSize) * 1.15f};
    if (auto it = face_->metrics.find(pixelSize); it != face_->metrics.end()) return it->second;
    FontMetrics m;
    if (SelectSize(pixelSize)) {
        const FT_Size_Metrics& sm = face_->face->size->metrics;
        m.ascent = static_cast<float>(sm.ascender) / 64.0f;
        m.descent = -static_cast<float>(sm.descender) / 64.0f;
        m.lineHeight = static_cast<float>(sm.height) / 64.0f;
    }
    face_->metrics[pixelSize] = m;
    return m;
}

float Font::Kerning(char32_t left, char32_t right, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // FreeType scales kerning to the selected size, so SelectSize comes before the look-up.
    if (!Load() || !FT_HAS_KERNING(face_->face) || !SelectSize(pixelSize)) return 0.0f;
    FT_Vector delta{};
    const FT_UInt a = FT_Get_Char_Index(face_->face, static_cast<FT_ULong>(left));
    const FT_UInt b = FT_Get_Char_Index(face_->face, static_cast<FT_ULong>(right));
    if (FT_Get_Kerning(face_->face, a, b, FT_KERNING_DEFAULT, &delta) != 0) return 0.0f;
    return static_cast<float>(delta.x) / 64.0f;
}

}  // namespace engine
