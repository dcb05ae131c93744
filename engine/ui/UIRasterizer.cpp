/*
 * Paints a list of interface draw commands into a pixel buffer on the CPU, in list order, so later
 * commands cover earlier ones. There are two routes: one reads textures and glyphs straight from
 * the commands, the other first copies them into a UIDrawCapture, which can be drawn later without
 * the originals. Both meet in DrawCommands, which cuts each rectangle to the pixels it covers and
 * passes it to the solid, textured or glyph painter. Rows count upward from the bottom, and a
 * pixel is judged by its centre, at +0.5.
 */
#include "engine/ui/UIRasterizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/Font.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

struct PixelSpan {
    int x0, y0, x1, y1;  // columns x0..x1-1, rows y0..y1-1
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The pixels whose centres lie inside both rects and the target.
PixelSpan Cover(Rect r, Rect clip, int width, int height) {
    const float xMin = std::max(r.xMin(), clip.xMin()), xMax = std::min(r.xMax(), clip.xMax());
    const float yMin = std::max(r.yMin(), clip.yMin()), yMax = std::min(r.yMax(), clip.yMax());
    // Written as negated comparisons so that a NaN edge of the rect also counts as empty.
    if (!(xMax > xMin) || !(yMax > yMin)) return {0, 0, 0, 0};
    // Gives the first pixel whose centre is at or past v. A rect from 1.5 to 3.2 gives 1 and 3, so
    // columns 1 and 2 (centres 1.5 and 2.5). Ends use the same formula as starts, so rects that
    // share an edge neither overlap nor leave a gap. Clamping comes before the cast because
    // converting an out-of-range float to int is undefined.
    auto first = [](float v, int hi) { return static_cast<int>(std::clamp(std::ceil(v - 0.5f), 0.0f, static_cast<float>(hi))); };
    return {first(xMin, width), first(yMin, height), first(xMax, width), first(yMax, height)};
}

// Source over, straight alpha; `a` is the source's coverage times its alpha (0..255 scale).
inline void Blend(Color32& dst, float r, float g, float b, float a) {
    if (a <= 0.0f) return;
    if (a >= 1.0f) {
        dst = {static_cast<std::uint8_t>(r + 0.5f), static_cast<std::uint8_t>(g + 0.5f), static_cast<std::uint8_t>(b + 0.5f), 255};
        return;
    }
    const float keep = 1.0f - a;
    const float outA = a + (dst.a / 255.0f) * keep;
    dst.r = static_cast<std::uint8_t>(r * a + dst.r * keep + 0.5f);
    dst.g = static_cast<std::uint8_t>(g * a + dst.g * keep + 0.5f);
    dst.b = static_cast<std::uint8_t>(b * a + dst.b * keep + 0.5f);
    dst.a = static_cast<std::uint8_t>(std::min(255.0f, outA * 255.0f + 0.5f));
}

float Clamp255(float v) { return std::clamp(v, 0.0f, 1.0f) * 255.0f; }

// Radial fills: the angle a pixel's centre makes at the sweep's centre, measured from the
// sweep's start in its direction, against the part of the sweep the amount has reached.
struct Sweep {
    float cx = 0.0f, cy = 0.0f;
    float start = 0.0f;    // radians, counter-clockwise from +x
    float range = 0.0f;    // the whole sweep
    float reached = 0.0f;  // amount x range
    bool clockwise = true;

    bool Contains(float x, float y) const {
        constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
        float angle = std::atan2(y - cy, x - cx);
        // The distance travelled from the start in the sweep's own direction, so one comparison
        // serves both directions.
        float from = clockwise ? start - angle : angle - start;
        from = std::fmod(from, kTwoPi);
        // fmod keeps the sign of its input, so negative angles are lifted into 0..2 pi. Clockwise
        // from the bottom (start -pi/2), a pixel straight left of the centre has angle pi: -3pi/2
        // becomes pi/2, a quarter of the way round.
        if (from < 0.0f) from += kTwoPi;
        return from <= reached && from <= range;
    }
};

// Turns a command's fill settings into a centre, a start angle and a reach. Angles follow the
// upward y axis, so pi/2 points to the top of the rect.
Sweep MakeSweep(const UIDrawCommand& c) {
    constexpr float kPi = std::numbers::pi_v<float>;
    const Rect r = c.rect;
    // The origin indexes the four-entry tables below, so values outside 0..3 are pulled to the
    // nearest entry.
    const int origin = std::clamp(c.fillOrigin, 0, 3);
    Sweep s;
    s.clockwise = c.fillClockwise;
    if (c.fillMethod == FillMethod::Radial90) {
        // Corners: bottom left, top left, top right, bottom right; the quarter between the
        // corner's two edges.
        const float cornerX[4] = {r.xMin(), r.xMin(), r.xMax(), r.xMax()};
        const float cornerY[4] = {r.yMin(), r.yMax(), r.yMax(), r.yMin()};
        const float base[4] = {0.0f, -kPi / 2.0f, kPi, kPi / 2.0f};
        s.cx = cornerX[origin];
        s.cy = cornerY[origin];
        s.range = kPi / 2.0f;
        // base is the quarter's lower angle, where a counter-clockwise sweep starts; a clockwise
        // one starts at the other end. For the bottom left corner, clockwise runs from pi/2 (up)
        // down to 0 (right).
        s.start = s.clockwise ? base[origin] + kPi / 2.0f : base[origin];
    } else if (c.fillMethod == FillMethod::Radial180) {
        // Edges: bottom, left, top, right; the half facing into the rect.
        const float edgeX[4] = {r.center().x, r.xMin(), r.center().x, r.xMax()};
        const float edgeY[4] = {r.yMin(), r.center().y, r.yMax(), r.center().y};
        const float inward[4] = {kPi / 2.0f, 0.0f, -kPi / 2.0f, kPi};
        s.cx = edgeX[origin];
        s.cy = edgeY[origin];
        s.range = kPi;
        // The half circle lies a quarter turn to each side of the inward direction. From the
        // bottom edge, inward is pi/2, so clockwise starts at pi (left) and ends at 0 (right).
        s.start = s.clockwise ? inward[origin] + kPi / 2.0f : inward[origin] - kPi / 2.0f;
    } else {
        // From the bottom, right, top or left of the centre, all the way round.
        const float starts[4] = {-kPi / 2.0f, 0.0f, kPi / 2.0f, kPi};
        s.cx = r.center().x;
        s.cy = r.center().y;
        s.range = 2.0f * kPi;
        // The direction does not change the start here, because a full turn begins and ends at the
        // same angle.
        s.start = starts[origin];
    }
    // Half of a full turn reaches pi: 0.5 x 2 pi.
    s.reached = std::clamp(c.fillAmount, 0.0f, 1.0f) * s.range;
    return s;
}

// A colour laid over pixels at a fixed opacity, in 8-bit fixed point: what a solid rectangle
// blends (source over, straight alpha) without a float per channel.
struct FixedBlend {
    std::uint32_t r = 0, g = 0, b = 0, a = 0;  // the source's channels times its opacity (x 256)
    std::uint32_t keep = 0;                     // 256 x (1 - opacity)
    Color32 opaque;

    explicit FixedBlend(const Color& color) {
        const float alpha = std::clamp(color.a, 0.0f, 1.0f);
        // Opacity runs 0..256, not 0..255, so that full opacity is exact and dividing by 256 is a
        // shift. Alpha 0.5 gives 128; alpha below 1/512 rounds to 0, which leaves keep at 256.
        const std::uint32_t opacity = static_cast<std::uint32_t>(alpha * 256.0f + 0.5f);
        keep = 256 - opacity;
        r = static_cast<std::uint32_t>(Clamp255(color.r) + 0.5f) * opacity;
        g = static_cast<std::uint32_t>(Clamp255(color.g) + 0.5f) * opacity;
        b = static_cast<std::uint32_t>(Clamp255(color.b) + 0.5f) * opacity;
        a = 255u * opacity;
        opaque = Color32::FromColor(Color(color.r, color.g, color.b, 1.0f));
    }
    void Over(Color32& dst) const {
        // Adding 128, half of 256, rounds the shift to nearest. White at opacity 128 over black:
        // (32640 + 0 + 128) >> 8 = 128. Opacity and keep sum to 256, so the largest total is 255 x
        // 256 + 128 = 65408, which shifts to 255 and fits the byte.
        dst.r = static_cast<std::uint8_t>((r + dst.r * keep + 128) >> 8);
        dst.g = static_cast<std::uint8_t>((g + dst.g * keep + 128) >> 8);
        dst.b = static_cast<std::uint8_t>((b + dst.b * keep + 128) >> 8);
        dst.a = static_cast<std::uint8_t>((a + dst.a * keep + 128) >> 8);
    }
};

void DrawSolid(PixelTarget target, const UIDrawCommand& c, const PixelSpan& span) {
    const FixedBlend blend(c.color);
    // keep 256 means the opacity rounded to zero, so no pixel would change.
    if (blend.keep == 256) return;
    const int width = target.width;
    Color32* pixels = target.pixels;
    const Sweep sweep = c.radialFill ? MakeSweep(c) : Sweep{};
    for (int y = span.y0; y < span.y1; ++y) {
        Color32* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
        // An opaque row without a sweep needs neither a test nor a read of the old pixels, so it
        // is filled in one go.
        if (!c.radialFill && blend.keep == 0) {
            std::fill(row + span.x0, row + span.x1, blend.opaque);
            continue;
        }
        for (int x = span.x0; x < span.x1; ++x) {
            if (c.radialFill && !sweep.Contains(x + 0.5f, y + 0.5f)) continue;
            if (blend.keep == 0) {
                row[x] = blend.opaque;
            } else {
                blend.Over(row[x]);
            }
        }
    }
}

// Picks the nearest texel for each pixel, multiplies it by the command's colour and blends it. It
// needs a texture of at least one texel each way, or the index clamps would have an upper bound
// below zero.
void DrawTextured(PixelTarget target, const UIDrawCommand& c, const PixelSpan& span, const UITexels& texture) {
    const Color32* texels = texture.texels;
    const int tw = texture.width, th = texture.height;
    const int width = target.width;
    Color32* pixels = target.pixels;
    const Sweep sweep = c.radialFill ? MakeSweep(c) : Sweep{};
    const float alpha = std::clamp(c.color.a, 0.0f, 1.0f);
    for (int y = span.y0; y < span.y1; ++y) {
        // Measured from the command's full rect, not the clipped span, so clipping crops the
        // picture instead of squeezing it. DrawCommands has already dropped rects without a
        // positive height, so the division holds. With rect.y 10, height 4 and a full uv, row 10
        // gives v = 0.5 / 4 = 0.125, which is texel row 1 of 8.
        const float v = c.uv.y + (y + 0.5f - c.rect.y) / c.rect.height * c.uv.height;
        // A uv outside 0..1 repeats the edge texels; it does not wrap round.
        const int ty = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(th))), 0, th - 1);
        Color32* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = span.x0; x < span.x1; ++x) {
            if (c.radialFill && !sweep.Contains(x + 0.5f, y + 0.5f)) continue;
            const float u = c.uv.x + (x + 0.5f - c.rect.x) / c.rect.width * c.uv.width;
            const int tx = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(tw))), 0, tw - 1);
            const Color32 t = texels[static_cast<std::size_t>(ty) * static_cast<std::size_t>(tw) + static_cast<std::size_t>(tx)];
            // Colour components above 1 brighten the texel until the clamp stops them: 2.0 x 100 /
            // 255 is about 0.784, which becomes 200.
            Blend(row[x], Clamp255(c.color.r * t.r / 255.0f), Clamp255(c.color.g * t.g / 255.0f),
                  Clamp255(c.color.b * t.b / 255.0f), alpha * t.a / 255.0f);
        }
    }
}

void DrawGlyph(PixelTarget target, const UIDrawCommand& c, const PixelSpan& span, const Glyph& glyph) {
    const float r = Clamp255(c.color.r), g = Clamp255(c.color.g), b = Clamp255(c.color.b);
    // Divided by 255 here once, so that multiplying by a coverage byte below gives the 0..1 alpha
    // Blend expects.
    const float a = std::clamp(c.color.a, 0.0f, 1.0f) / 255.0f;
    // The glyph is snapped to whole pixels and copied one to one, without scaling its coverage to
    // the rect.
    const int left = static_cast<int>(std::lround(c.rect.x));
    const int top = static_cast<int>(std::lround(c.rect.yMax()));  // one past the glyph's top row
    const int width = target.width;
    Color32* pixels = target.pixels;
    for (int y = span.y0; y < span.y1; ++y) {
        // Coverage rows run from the top down while target rows run up, so the order is flipped:
        // with top 20, row 19 reads glyph row 0.
        const int gy = top - 1 - y;
        if (gy < 0 || gy >= glyph.height) continue;
        const std::uint8_t* coverage = glyph.coverage.data() + static_cast<std::ptrdiff_t>(gy) * glyph.width;
        Color32* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = span.x0; x < span.x1; ++x) {
            // The span comes from the unrounded rect and can stick out past the snapped glyph.
            // With rect.x 2.5 the span may start at column 2 while left is 3, giving gx -1; the
            // check keeps such reads out of the coverage.
            const int gx = x - left;
            if (gx < 0 || gx >= glyph.width) continue;
            if (const std::uint8_t cov = coverage[gx]; cov != 0) Blend(row[x], r, g, b, a * cov);
        }
    }
}

// Every command in list order; `textureOf(i)` and `glyphOf(i)` give the pixels command i reads
// (null: it draws nothing).
template <typename TextureOf, typename GlyphOf>
void DrawCommands(PixelTarget target, std::span<const UIDrawCommand> commands, TextureOf textureOf, GlyphOf glyphOf) {
    if (!target.pixels) return;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const UIDrawCommand& c = commands[i];
        // Also rejects NaN sizes. The textured painter divides by both, so this test has to come
        // before it.
        if (!(c.rect.width > 0.0f) || !(c.rect.height > 0.0f)) continue;
        const PixelSpan span = Cover(c.rect, c.clip, target.width, target.height);
        if (span.empty()) continue;
        switch (c.kind) {
            case UIDrawKind::Solid:
                DrawSolid(target, c, span);
                break;
            case UIDrawKind::Textured:
                // The pixels are looked up only for commands that cover something, so clipped-away
                // ones never ask for their texture.
                if (const UITexels* texture = textureOf(i)) DrawTextured(target, c, span, *texture);
                break;
            case UIDrawKind::Glyph:
                if (const Glyph* glyph = glyphOf(i)) DrawGlyph(target, c, span, *glyph);
                break;
        }
    }
}

// A texture's pixels in place, as the commands of a list drawn in its own frame read them.
UITexels TexelsOf(const Texture2D& texture) {
    return {texture.width(), texture.height(), texture.GetPixels32().data()};
}

bool Readable(const Texture2D& texture) {
    // The painters index up to width x height - 1 without further checks, so a texture holding
    // fewer pixels is refused here.
    return texture.width() > 0 && texture.height() > 0 &&
           texture.GetPixels32().size() >= static_cast<std::size_t>(texture.width()) * static_cast<std::size_t>(texture.height());
}

}  // namespace

void DrawUI(RenderTexture& target, std::span<const UIDrawCommand> commands) {
    // Has to come before PixelTarget::Of takes its view of the target below.
    target.Create();
    // One slot shared by all commands: the callback returns its address, so it must outlive the
    // call. Each command is painted before the next lookup overwrites it.
    UITexels texels;
    DrawCommands(
        PixelTarget::Of(target), commands,
        [&](std::size_t i) -> const UITexels* {
            if (!commands[i].texture || !Readable(*commands[i].texture)) return nullptr;
            texels = TexelsOf(*commands[i].texture);
            return &texels;
        },
        [&](std::size_t i) { return commands[i].glyph; });
}

// ---- The captured interface -------------------------------------------------------------

void UIDrawCapture::Capture(std::span<const UIDrawCommand> commands) {
    commands_.assign(commands.begin(), commands.end());
    // Runs parallel to commands_. An entry indexes textures_ or glyphs_ according to the command's
    // kind, and -1 means there is nothing to read, as for solid commands.
    sources_.assign(commands.size(), -1);
    textures_.clear();
    glyphs_.clear();
    // Each texture and glyph is copied once however many commands read it; the commands keep
    // no pointer into the interface.
    const void* lastSource = nullptr;
    int lastIndex = -1;
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        UIDrawCommand& c = commands_[i];
        const void* source = c.kind == UIDrawKind::Textured ? static_cast<const void*>(c.texture)
                             : c.kind == UIDrawKind::Glyph  ? static_cast<const void*>(c.glyph)
                                                            : nullptr;
        // The copy loses its pointers here, so the code below reads the texture or glyph through
        // the caller's commands[i].
        c.texture = nullptr;
        c.glyph = nullptr;
        if (!source) continue;
        // Neighbouring commands often share a source, and a run of them reuses lastIndex without a
        // map lookup. For texture A, A, glyph G, A the sources are 0, 0, 0, 0: G is entry 0 of its
        // own list, and the last A is found in the map.
        if (source != lastSource) {
            auto [at, added] = copied_.try_emplace(source, 0);
            if (added) {
                if (commands[i].kind == UIDrawKind::Textured) {
                    const Texture2D& texture = *commands[i].texture;
                    if (!Readable(texture)) {
                        // The failure is remembered too, so later commands with this texture get
                        // -1 without another check.
                        at->second = -1;
                    } else {
                        at->second = static_cast<int>(textures_.size());
                        // Exactly width x height pixels are copied, even if the texture holds
                        // more.
                        const std::size_t count = static_cast<std::size_t>(texture.width()) * static_cast<std::size_t>(texture.height());
                        textures_.push_back({texture.width(), texture.height(),
                                             {texture.GetPixels32().begin(), texture.GetPixels32().begin() + static_cast<std::ptrdiff_t>(count)}});
                    }
                } else {
                    at->second = static_cast<int>(glyphs_.size());
                    glyphs_.push_back(*commands[i].glyph);
                }
            }
            lastSource = source;
            lastIndex = at->second;
        }
        sources_[i] = lastIndex;
    }
    // The keys are bare addresses, which another object may occupy by the next capture; a kept
    // entry would then match the wrong pixels.
    copied_.clear();
}

void UIDrawCapture::Clear() {
    commands_.clear();
    sources_.clear();
    textures_.clear();
    glyphs_.clear();
}

// Draws from the capture's own copies. The painters hold pointers into its lists, so Capture and
// Clear must not run on it during the call.
void DrawUI(PixelTarget target, const UIDrawCapture& capture) {
    UITexels texels;
    DrawCommands(
        target, capture.commands_,
        [&](std::size_t i) -> const UITexels* {
            const int at = capture.sources_[i];
            if (at < 0) return nullptr;
            const UIDrawCapture::Texels& t = capture.textures_[static_cast<std::size_t>(at)];
            texels = {t.width, t.height, t.texels.data()};
            return &texels;
        },
        [&](std::size_t i) -> const Glyph* {
            const int at = capture.sources_[i];
            // DrawCommands asks for a glyph only when the kind is Glyph, so the index is known to
            // refer to glyphs_ and not textures_.
            return at < 0 ? nullptr : &capture.glyphs_[static_cast<std::size_t>(at)];
        });
}

}  // namespace engine
