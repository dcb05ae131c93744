/*
 * Turns the active screen-space canvases, and graphics that belong to no canvas, into one list of
 * draw commands in target pixels. Build sorts the canvases and hands each to Walk, which descends
 * the hierarchy with a clip rect that masks narrow, and sends graphics to AddImage or AddText.
 * Text passes through StyleText, which resolves tags into styled code points, LayoutText, which
 * breaks lines and places pens, and AddLabel, which turns pens into glyph rectangles. These text
 * steps share one static scratch, so one layout must be used up before the next begins.
 */
#include "engine/ui/UIDrawList.h"

// Sections:
//   1. Rich text: styled code points
//   2. Text layout
//   3. Images (simple, sliced, filled)
//   4. Walking the canvases

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Utf8.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIRectMask.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UIText.h"

namespace engine {

// ---- 1. Rich text -----------------------------------------------------------------------

namespace {

struct StyledChar {
    char32_t codepoint;
    int pixelSize;
    bool bold;
    Color color;
};

// The result -1 marks a character that is no hex digit; ParseColour tests for it before using the
// value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RGB", "#RRGGBB", "#RRGGBBAA" or one of a few names; false for anything else.
bool ParseColour(std::string_view value, Color& out) {
    struct Named {
        std::string_view name;
        Color color;
    };
    static constexpr Named names[] = {{"white", Color::white()}, {"black", Color::black()}, {"red", Color::red()},
                                      {"green", Color::green()}, {"blue", Color::blue()},   {"yellow", Color::yellow()},
                                      {"cyan", Color::cyan()},   {"grey", Color::gray()},   {"gray", Color::gray()},
                                      {"magenta", Color::magenta()}};
    // The match is exact and case-sensitive: "Red" matches no name and then fails the '#' test.
    for (const Named& n : names) {
        if (value == n.name) {
            out = n.color;
            return true;
        }
    }
    if (value.empty() || value[0] != '#') return false;
    value.remove_prefix(1);
    // Eight slots are enough because the length check below runs before the loop that fills them.
    int digits[8];
    if (value.size() != 3 && value.size() != 6 && value.size() != 8) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        digits[i] = HexDigit(value[i]);
        if (digits[i] < 0) return false;
    }
    if (value.size() == 3) {
        // One digit stands for two equal ones: d * 17 is d * 16 + d, so "#F80" gives 255, 136, 0,
        // the same as "#FF8800".
        out = Color::FromBytes(digits[0] * 17, digits[1] * 17, digits[2] * 17);
        return true;
    }
    // Joins two digits into 0 to 255: 8 and 0 give 8 * 16 + 0 = 128.
    auto byte = [&](int i) { return digits[2 * i] * 16 + digits[2 * i + 1]; };
    // Six digits leave the last two slots unset, so byte(3) may be read only when there are eight.
    out = Color::FromBytes(byte(0), byte(1), byte(2), value.size() == 8 ? byte(3) : 255);
    return true;
}

// One level of open tags. The bottom entry holds the label's own settings and is never popped, so
// front() and back() stay valid while tags are applied.
struct Style {
    int pixelSize;
    // The label's size in its own units (the pixel size before scaling).
    int unitSize;
    bool bold;
    Color color;
};

// Applies the tag between '<' and '>' to the style stack; false when it is no known tag (it is
// then drawn as text).
bool ApplyTag(std::string_view tag, std::vector<Style>& stack) {
    // Works on a copy: a rejected tag leaves the stack as it was, and an accepted one inherits
    // what it does not change.
    Style top = stack.back();
    if (tag == "b") {
        top.bold = true;
    } else if (tag == "i") {
        // Drawn upright: the packaged faces have no italic.
    } else if (tag.starts_with("color=")) {
        std::string_view value = tag.substr(6);
        // Quotes round the value are optional. The size test keeps a single quote mark from
        // counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        Color c;
        if (!ParseColour(value, c)) return false;
        // The alpha is scaled by the label's base alpha, not the enclosing tag's: in a label faded
        // to 0.5, "#FF000080" ends at about 0.25, and nested colour tags do not fade each other.
        top.color = Color(c.r, c.g, c.b, c.a * stack.front().color.a);
    } else if (tag.starts_with("size=")) {
        // strtol needs a terminated string, which a view into the label's text is not.
        std::string value(tag.substr(5));
        char* end = nullptr;
        const long size = std::strtol(value.c_str(), &end, 10);
        // The whole value must be a number: for "12px" the parse stops at 'p' and the tag is
        // refused. Values too large for a long come back as its limit and fail the range test.
        if (value.empty() || *end != '\0' || size <= 0 || size > 1000) return false;
        // The size is in the label's own units: scaled as the label's base size was.
        const float scale = static_cast<float>(stack.front().pixelSize) / static_cast<float>(stack.front().unitSize);
        // A label of 20 units drawn at 40 pixels has scale 2, so size=30 becomes 60 pixels.
        top.pixelSize = std::clamp(static_cast<int>(std::lround(static_cast<float>(size) * scale)), 1,
                                   Font::kMaxPixelSize);
    } else if (tag == "/b" || tag == "/i" || tag == "/color" || tag == "/size") {
        // A closing tag pops the newest style whichever tag opened it, so tags must close in
        // reverse order. A surplus closing tag is swallowed and the base style stays.
        if (stack.size() > 1) stack.pop_back();
        return true;
    } else {
        return false;
    }
    // Pushed even for "i", which changes nothing, so that its closing tag has an entry of its own
    // to pop.
    stack.push_back(top);
    return true;
}

// Into `out` (cleared first), with `stack` as the scratch of open tags: both keep their
// capacity from label to label.
void StyleText(const std::string& text, const TextLayoutSettings& s, std::vector<StyledChar>& out,
               std::vector<Style>& stack) {
    out.clear();
    // The unit size is raised to at least 1 because ApplyTag divides by it.
    stack.assign(1, {s.pixelSize, std::max(1, s.unitSize), s.bold, s.color});
    for (std::size_t i = 0; i < text.size();) {
        if (s.richText && text[i] == '<') {
            // With no '>' ahead, or a tag that ApplyTag refuses, control falls through and just
            // the '<' is emitted as a character; the text after it is then scanned as usual.
            const std::size_t close = text.find('>', i + 1);
            if (close != std::string::npos &&
                ApplyTag(std::string_view(text).substr(i + 1, close - i - 1), stack)) {
                i = close + 1;
                continue;
            }
        }
        std::uint32_t cp = 0;
        std::size_t length = DecodeUtf8(text, i, cp);
        // Bytes that are no UTF-8 show as the replacement character, one per byte.
        if (length == 0) {
            cp = 0xFFFD;
            // A step of at least one byte keeps the loop moving over bad input.
            length = 1;
        }
        const Style& style = stack.back();
        out.push_back({static_cast<char32_t>(cp), style.pixelSize, style.bold, style.color});
        i += length;
    }
}

// Lines as ranges of the styled characters, without the break that ends them, and the height
// of each.
struct Line {
    // The range is half-open into the scratch's characters; `end` is the index of the newline or
    // dropped space, or the character count. An empty line has begin == end.
    std::size_t begin, end;
    float width;
};
// Kept at the same index as its Line. `ascent` is the drop from the line's top to its baseline,
// `height` the drop to the next line's top.
struct LineBox {
    float ascent, height;
};

// The scratch of text layout, kept across labels and frames so that a steady interface lays
// out its text without touching the heap. Text is laid out on the main thread only.
struct LayoutScratch {
    std::vector<StyledChar> chars;
    std::vector<Style> styles;
    std::vector<Line> lines;
    std::vector<LineBox> boxes;
    std::vector<PlacedGlyph> placed;
};

// One instance serves all callers, so each layout overwrites the characters, lines and boxes of
// the one before it.
LayoutScratch& Scratch() {
    static LayoutScratch scratch;
    return scratch;
}

}  // namespace

// ---- 2. Text layout ---------------------------------------------------------------------

std::vector<PlacedGlyph> LayoutText(const std::string& text, Rect rect, const TextLayoutSettings& settings) {
    // A vector of its own, so the result outlives later layouts, at the cost of an allocation.
    std::vector<PlacedGlyph> placed;
    LayoutText(text, rect, settings, placed);
    return placed;
}

// Breaks lines greedily from left to right, then measures their heights, and places them from the
// top only once the total is known, since vertical alignment depends on it.
void LayoutText(const std::string& text, Rect rect, const TextLayoutSettings& settings, std::vector<PlacedGlyph>& placed) {
    placed.clear();
    LayoutScratch& scratch = Scratch();
    StyleText(text, settings, scratch.chars, scratch.styles);
    const std::vector<StyledChar>& chars = scratch.chars;

    auto advanceOf = [](const StyledChar& c) { return Font::Default(c.bold).GetGlyph(c.codepoint, c.pixelSize).advance; };

    std::vector<Line>& lines = scratch.lines;
    lines.clear();
    std::size_t lineStart = 0;
    float width = 0.0f;
    // npos means the current line holds no space to break at yet.
    std::size_t lastSpace = std::string::npos;
    float widthAtSpace = 0.0f;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t cp = chars[i].codepoint;
        if (cp == U'\n') {
            lines.push_back({lineStart, i, width});
            lineStart = i + 1;
            width = 0.0f;
            lastSpace = std::string::npos;
            continue;
        }
        const float advance = advanceOf(chars[i]);
        // With advances of 10 and a rect 50 wide, "aaa bbb" reaches 50 after the first b; the
        // second b would make 60, so the line ends at the space with width 30. Spaces never cause
        // a break themselves, and a word with no space before it on its line runs past the edge.
        if (settings.wrap && cp != U' ' && width + advance > rect.width && lastSpace != std::string::npos) {
            // Break at the last space: the space itself is dropped.
            lines.push_back({lineStart, lastSpace, widthAtSpace});
            lineStart = lastSpace + 1;
            width = 0.0f;
            // The characters between the space and `i` were counted on the old line, so their
            // width is summed again for the new one. In the example above that is one b, 10,
            // before the current b is added.
            for (std::size_t j = lineStart; j < i; ++j) width += advanceOf(chars[j]);
            // The broken-at space was the latest one, so the part carried over holds none.
            lastSpace = std::string::npos;
        }
        if (cp == U' ') {
            lastSpace = i;
            // Taken before the space's own advance is added, so a line broken here is aligned
            // without it.
            widthAtSpace = width;
        }
        width += advance;
    }
    // The last line has no break to push it. It is added even when empty, so empty text gives one
    // line and a trailing newline gives an extra blank one.
    lines.push_back({lineStart, chars.size(), width});

    // Each line is as tall as its largest character (the base size for an empty line).
    std::vector<LineBox>& boxes = scratch.boxes;
    boxes.clear();
    float total = 0.0f;
    for (const Line& line : lines) {
        // The base size is a floor: a line holding nothing but smaller text keeps the label's
        // normal height.
        int size = settings.pixelSize;
        bool bold = settings.bold;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            // The strict test lets the first of several equally large characters choose the face
            // whose metrics are used.
            if (chars[i].pixelSize > size) {
                size = chars[i].pixelSize;
                bold = chars[i].bold;
            }
        }
        const FontMetrics m = Font::Default(bold).Metrics(size);
        boxes.push_back({m.ascent, m.lineHeight});
        total += m.lineHeight;
    }

    const Vector2 fraction = AlignmentFraction(settings.alignment);
    // y grows upwards. In a rect from 0 to 100 with 40 of text, a fraction of 0 starts at 100, 0.5
    // at 70 and 1 at 40. Text taller than the rect makes the difference negative, and a centred
    // block then spills equally at both ends.
    float top = rect.yMax() - fraction.y * (rect.height - total);
    placed.reserve(chars.size());
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        // Rounded so that glyph bitmaps land on whole pixels. `top` itself stays unrounded, which
        // keeps the error from adding up from line to line.
        const float baseline = std::round(top - boxes[l].ascent);
        float pen = std::round(rect.xMin() + fraction.x * (rect.width - line.width));
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const StyledChar& c = chars[i];
            // Kerning applies between neighbours of the same face and size. The first test keeps a
            // line's first character from pairing with the one before the break.
            if (i > line.begin && chars[i - 1].bold == c.bold && chars[i - 1].pixelSize == c.pixelSize)
                pen += Font::Default(c.bold).Kerning(chars[i - 1].codepoint, c.codepoint, c.pixelSize);
            placed.push_back({c.codepoint, pen, baseline, c.pixelSize, c.bold, c.color});
            pen += advanceOf(c);
        }
        top -= boxes[l].height;
    }
}

void UIDrawList::AddText(const UIText& text, Rect rect, float scale, Color color, Rect clip) {
    TextLayoutSettings settings;
    settings.unitSize = std::max(1, text.fontSize);
    // A font size of 14 at scale 1.5 gives 21 pixels. The clamp keeps tiny scales from reaching
    // size 0 and large ones within what the font accepts.
    settings.pixelSize =
        std::clamp(static_cast<int>(std::lround(static_cast<float>(settings.unitSize) * scale)), 1, Font::kMaxPixelSize);
    // Italic alone selects the regular face.
    settings.bold = text.fontStyle == FontStyle::Bold || text.fontStyle == FontStyle::BoldAndItalic;
    settings.richText = text.richText;
    settings.wrap = text.wrap;
    settings.alignment = text.alignment;
    settings.color = color;
    AddLabel(text.text, rect, settings, clip);
}

void UIDrawList::AddSolid(Rect rect, Color color, Rect clip) {
    // A new command's kind is Solid, so the texture and glyph fields can keep their defaults.
    UIDrawCommand c;
    c.rect = rect;
    c.color = color;
    c.clip = clip;
    commands_.push_back(c);
}

void UIDrawList::AddLabel(const std::string& text, Rect rect, const TextLayoutSettings& settings, Rect clip) {
    // LayoutText works in the other scratch members and never touches this one itself, so it can
    // serve as its output.
    std::vector<PlacedGlyph>& placed = Scratch().placed;
    LayoutText(text, rect, settings, placed);
    for (const PlacedGlyph& p : placed) {
        // The command keeps this glyph's address, so the reference must stay valid until the list
        // is drawn.
        const Glyph& glyph = Font::Default(p.bold).GetGlyph(p.codepoint, p.pixelSize);
        // Glyphs without pixels, such as a space, have already moved the pen during layout and
        // need no command.
        if (glyph.width == 0 || glyph.height == 0 || p.color.a <= 0.0f) continue;
        UIDrawCommand c;
        c.kind = UIDrawKind::Glyph;
        // Advances and kerning may leave the pen between pixels; it is rounded here, per glyph,
        // and the layout keeps the exact position.
        const float left = std::round(p.penX) + static_cast<float>(glyph.left);
        // The glyph's top is measured up from the baseline: baseline 20, top 9 and height 12 give
        // a rect from 17 to 29, with 3 pixels below the baseline.
        const float topRow = p.baseline + static_cast<float>(glyph.top);
        c.rect = Rect(left, topRow - static_cast<float>(glyph.height), static_cast<float>(glyph.width),
                      static_cast<float>(glyph.height));
        c.color = p.color;
        c.clip = clip;
        c.glyph = &glyph;
        commands_.push_back(c);
    }
}

// ---- 3. Images --------------------------------------------------------------------------

namespace {

Rect Intersect(Rect a, Rect b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Rects that do not meet give an empty rect instead of a negative size: spans 0 to 10 and 20
    // to 30 yield 20 to 20.
    return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

// The screen's pixels onto the target's.
struct Mapping {
    // Target size over screen size for each axis: a 1920-wide screen on a 960-wide target has sx =
    // 0.5.
    float sx = 1.0f, sy = 1.0f;
    Rect Map(Rect r) const { return Rect::MinMaxRect(r.xMin() * sx, r.yMin() * sy, r.xMax() * sx, r.yMax() * sy); }
};

// A sliced sprite as up to nine textured pieces: the corners keep their size (shrunk evenly
// when the rect is smaller than the border), the edges and the middle stretch.
void AddSliced(std::vector<UIDrawCommand>& out, const UIDrawCommand& base, const Sprite& sprite, float pixelScale) {
    const Texture2D& texture = *sprite.texture();
    const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
    const Rect sr = sprite.rect();
    const Vector4 b = sprite.border;
    // The border is held as left, bottom, right, top in texture pixels; here it becomes target
    // pixels.
    float left = b.x * pixelScale, bottom = b.y * pixelScale, right = b.z * pixelScale, top = b.w * pixelScale;
    const Rect r = base.rect;
    // Borders of 30 and 30 in a width of 40 are scaled by 40 / 60 to 20 each, which leaves no
    // middle. The second test prevents a division by zero.
    if (left + right > r.width && left + right > 0.0f) {
        const float k = r.width / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > r.height && bottom + top > 0.0f) {
        const float k = r.height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
    // The texture cuts use the unscaled border, so a shrunk corner still shows its whole part of
    // the texture.
    const float us[4] = {sr.xMin() / tw, (sr.xMin() + b.x) / tw, (sr.xMax() - b.z) / tw, sr.xMax() / tw};
    const float vs[4] = {sr.yMin() / th, (sr.yMin() + b.y) / th, (sr.yMax() - b.w) / th, sr.yMax() / th};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Skips rows and columns of no size, as when a side has no border or the middle is
            // squeezed away.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            UIDrawCommand piece = base;
            piece.rect = Rect::MinMaxRect(xs[i], ys[j], xs[i + 1], ys[j + 1]);
            piece.uv = Rect::MinMaxRect(us[i], vs[j], us[i + 1], vs[j + 1]);
            out.push_back(piece);
        }
    }
}

// A linear fill along one axis: the part `amount` of the span and of its texture, from its
// near end or (fromFar) its far end.
void KeepPart(float& position, float& size, float& uvPosition, float& uvSize, float amount, bool fromFar) {
    // Both ends are taken before the sizes shrink. Position 100, size 80 and amount 0.25 leave 20,
    // at 100 from the near end or at 160 from the far end.
    const float end = position + size, uvEnd = uvPosition + uvSize;
    size *= amount;
    uvSize *= amount;
    if (fromFar) {
        position = end - size;
        uvPosition = uvEnd - uvSize;
    }
}

void AddImage(std::vector<UIDrawCommand>& out, const UIImage& image, Rect rect, Color color, Rect clip,
              float pixelScale) {
    UIDrawCommand c;
    c.rect = rect;
    c.color = color;
    c.clip = clip;
    const Sprite* sprite = image.sprite.get();
    // Without a sprite or texture the command stays Solid, and the image is a plain coloured
    // rectangle.
    if (sprite && sprite->texture()) {
        c.kind = UIDrawKind::Textured;
        c.texture = sprite->texture().get();
        const float tw = static_cast<float>(c.texture->width()), th = static_cast<float>(c.texture->height());
        const Rect sr = sprite->rect();
        c.uv = Rect(sr.x / tw, sr.y / th, sr.width / tw, sr.height / th);
        // The size tests guard the divisions below.
        if (image.preserveAspect && sr.width > 0.0f && sr.height > 0.0f && rect.width > 0.0f && rect.height > 0.0f) {
            const float aspect = sr.width / sr.height;
            const Vector2 centre = rect.center();
            // A rect wider than the sprite's shape keeps its height: a square sprite in 200 by 100
            // becomes 100 by 100, centred. Otherwise the width is kept and the height reduced.
            if (rect.width / rect.height > aspect) {
                c.rect = Rect(centre.x - rect.height * aspect / 2.0f, rect.y, rect.height * aspect, rect.height);
            } else {
                c.rect = Rect(rect.x, centre.y - rect.width / aspect / 2.0f, rect.width, rect.width / aspect);
            }
        }
        const Vector4 b = sprite->border;
        // A sliced image whose sprite has no border falls through and is stretched as one piece.
        if (image.type == ImageType::Sliced && (b.x > 0.0f || b.y > 0.0f || b.z > 0.0f || b.w > 0.0f)) {
            AddSliced(out, c, *sprite, pixelScale);
            return;
        }
    }
    if (image.type == ImageType::Filled) {
        const float amount = image.fillAmount();
        if (amount <= 0.0f) return;
        // Rect and texture part are cut together, so the image is revealed, not squeezed. Origin 1
        // fills from the right, or from the top in the vertical case.
        if (image.fillMethod == FillMethod::Horizontal) {
            KeepPart(c.rect.x, c.rect.width, c.uv.x, c.uv.width, amount, image.fillOrigin == 1);
        } else if (image.fillMethod == FillMethod::Vertical) {
            KeepPart(c.rect.y, c.rect.height, c.uv.y, c.uv.height, amount, image.fillOrigin == 1);
        } else if (amount < 1.0f) {
            // The rect stays whole and the sweep is left to whoever draws the command. A full
            // amount skips this branch and draws as an ordinary image.
            c.radialFill = true;
            c.fillMethod = image.fillMethod;
            c.fillAmount = amount;
            c.fillOrigin = image.fillOrigin;
            c.fillClockwise = image.fillClockwise;
        }
    }
    out.push_back(c);
}

// ---- 4. Walking the canvases ------------------------------------------------------------

struct Walk {
    // Build passes the list's own command vector here, so images appended directly and text added
    // through `list` stay in one drawing order.
    std::vector<UIDrawCommand>& out;
    UIDrawList& list;
    Mapping mapping;

    // `isRoot` is true for the canvases Build starts from, so an overriding nested canvas is
    // skipped in its parent's walk but not in its own. That own walk starts with the whole target
    // as its clip.
    void Visit(const SceneObject& object, Rect clip, bool isRoot) {
        if (!object.activeInHierarchy()) return;
        // A nested canvas that sorts on its own is drawn in its own turn.
        if (!isRoot) {
            if (const Canvas* nested = object.GetComponent<Canvas>(); nested && nested->enabled() &&
                                                                     nested->overrideSorting())
                return;
        }
        // An object without a RectTransform draws and clips nothing, but its children are still
        // visited.
        auto* rt = dynamic_cast<RectTransform*>(object.transform());
        if (rt) {
            const Rect rect = mapping.Map(rt->worldRect());
            for (std::size_t i = 0; i < object.componentCount(); ++i) {
                const Component* component = object.GetComponentAt(i);
                if (!component->enabled()) continue;
                if (const auto* graphic = dynamic_cast<const Graphic*>(component)) Draw(*graphic, rect, clip);
            }
        }
        // Narrowed after the object's own graphics are drawn, so a mask clips its children and not
        // itself.
        Rect childClip = clip;
        if (rt && (HasEnabled<UIRectMask>(object) || IsViewport(object))) childClip = Intersect(clip, mapping.Map(rt->worldRect()));
        const Transform* t = object.transform();
        for (std::size_t i = 0; i < t->childCount(); ++i) Visit(*t->GetChild(i)->sceneObject(), childClip, false);
    }

    template <typename T>
    static bool HasEnabled(const SceneObject& object) {
        const T* c = object.GetComponent<T>();
        return c && c->enabled();
    }

    static bool IsViewport(const SceneObject& object) {
        // The scroll view's own object clips when it has no viewport.
        if (const auto* scroll = object.GetComponent<UIScrollView>(); scroll && scroll->enabled() && !scroll->viewport)
            return true;
        const SceneObject* parent = object.parent();
        // Looks at the parent and grandparent, so a viewport may sit one level below a direct
        // child of its scroll view, but no deeper.
        for (int depth = 0; parent && depth < 2; ++depth, parent = parent->parent()) {
            const auto* scroll = parent->GetComponent<UIScrollView>();
            if (scroll && scroll->enabled() && scroll->viewport && scroll->viewport->sceneObject() == &object)
                return true;
        }
        return false;
    }

    void Draw(const Graphic& graphic, Rect rect, Rect clip) {
        const Canvas* canvas = graphic.canvas();
        // The root canvas supplies the scale for canvases nested in it.
        Draw(graphic, rect, clip, canvas ? canvas->rootCanvas()->scaleFactor() : 1.0f);
    }

    void Draw(const Graphic& graphic, Rect rect, Rect clip, float canvasScale) {
        const float alpha = graphic.effectiveAlpha();
        // Written as a negation so that a NaN alpha is refused too.
        if (!(alpha > 0.0f)) return;
        const Color color(graphic.color.r, graphic.color.g, graphic.color.b, alpha);
        if (const auto* image = dynamic_cast<const UIImage*>(&graphic)) {
            // Canvas scale times target scale: a canvas at 2 on a half-size target gives 1, so a
            // 10-pixel border stays 10.
            AddImage(out, *image, rect, color, clip, canvasScale * mapping.sx);
        } else if (const auto* raw = dynamic_cast<const UIRawImage*>(&graphic)) {
            UIDrawCommand c;
            c.rect = rect;
            c.color = color;
            c.clip = clip;
            if (raw->texture) {
                c.kind = UIDrawKind::Textured;
                c.texture = raw->texture.get();
                c.uv = raw->uvRect;
            }
            out.push_back(c);
        } else if (const auto* text = dynamic_cast<const UIText*>(&graphic)) {
            if (text->text.empty()) return;
            list.AddText(*text, rect, canvasScale * mapping.sy, color, clip);
        }
    }
};

}  // namespace

void UIDrawList::Build(int targetWidth, int targetHeight, const Camera* worldCamera) {
    commands_.clear();
    Mapping mapping;
    mapping.sx = static_cast<float>(std::max(1, targetWidth)) / static_cast<float>(Screen::width());
    mapping.sy = static_cast<float>(std::max(1, targetHeight)) / static_cast<float>(Screen::height());
    // The outermost clip; masks can only cut it down.
    const Rect whole(0.0f, 0.0f, static_cast<float>(std::max(1, targetWidth)), static_cast<float>(std::max(1, targetHeight)));

    std::vector<Canvas*> canvases;
    Canvas::GetActiveCanvases(canvases);
    // What remains are the starting points; canvases that do not sort on their own are reached
    // through their parent's walk.
    std::erase_if(canvases, [](const Canvas* c) { return !c->isScreenSpace() || !c->sortsOnItsOwn(); });
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        return a->effectiveSortingOrder() < b->effectiveSortingOrder();
    });
    Walk walk{commands_, *this, mapping};
    if (worldCamera) {
        // These graphics have no canvas to take a scale from, so they borrow that of the
        // lowest-sorted one.
        const float scale = canvases.empty() ? 1.0f : canvases.front()->scaleFactor();
        // In screen pixels: at scale 1.5 the box is 150 wide and this is 75.
        const float half = kWorldElementSize * scale / 2.0f;
        // Images first, then labels: a label rides over the image it belongs to (a timer over
        // its ring), whatever their order in the hierarchy.
        const std::vector<Graphic*> graphics = FindObjectsOfType<Graphic>();
        for (const bool labels : {false, true}) {
            for (const Graphic* graphic : graphics) {
                // Graphics on a canvas are left to the walk below, which would otherwise draw them
                // a second time.
                if (!graphic->isActiveAndEnabled() || graphic->canvas()) continue;
                if ((dynamic_cast<const UIText*>(graphic) != nullptr) != labels) continue;
                const Vector3 at = worldCamera->WorldToScreenPoint(graphic->transform()->position());
                // The negated test drops a NaN depth along with points at or behind the camera.
                if (!(at.z > 0.0f) || !std::isfinite(at.x) || !std::isfinite(at.y)) continue;
                const Rect screenBox = Rect::MinMaxRect(at.x - half, at.y - half, at.x + half, at.y + half);
                walk.Draw(*graphic, mapping.Map(screenBox), whole, scale);
            }
        }
    }
    for (const Canvas* canvas : canvases) walk.Visit(*canvas->sceneObject(), whole, true);
}

}  // namespace engine
