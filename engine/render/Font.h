#pragma once
// Font: glyphs of a packaged TrueType face (DejaVu Sans, regular and bold), rasterised by
// FreeType at the pixel size a label is drawn at and kept for the life of the process.
//
// The faces are looked for in $HOLE_FONTS, then in the system's font folders. A machine without
// them draws no text: the first use logs one error naming the places looked in, and every later
// call answers with empty glyphs, so a missing font never stops a frame.
//
// Glyphs are only touched from the main thread (the frame draws its interface there).

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// One rasterised glyph: an 8-bit coverage bitmap (rows from the top) placed relative to the
// pen on the baseline.
struct Glyph {
    int width = 0;
    int height = 0;
    // From the pen to the bitmap's left edge, and from the baseline up to its top row.
    int left = 0;
    int top = 0;
    // How far the pen moves after the glyph, in pixels.
    float advance = 0.0f;
    std::vector<std::uint8_t> coverage;
};

struct FontMetrics {
    // Above and below the baseline (both positive), and from one baseline to the next.
    float ascent = 0.0f;
    float descent = 0.0f;
    float lineHeight = 0.0f;
};

class Font {
public:
    // The process's face: bold or regular. Never null; one without a file draws nothing.
    static Font& Default(bool bold);

    // False when the face's file was not found or does not load.
    bool available();
    // Pixel sizes are kept within 1..kMaxPixelSize.
    const Glyph& GetGlyph(char32_t codepoint, int pixelSize);
    FontMetrics Metrics(int pixelSize);
    // Kerning between two glyphs at a size, in pixels (0 where the face has none).
    float Kerning(char32_t left, char32_t right, int pixelSize);

    static constexpr int kMaxPixelSize = 512;

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    explicit Font(bool bold);
    struct Face;
    bool SelectSize(int pixelSize);
    bool Load();

    bool bold_;
    bool tried_ = false;
    std::unique_ptr<Face> face_;
};

}  // namespace engine
