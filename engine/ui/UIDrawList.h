#pragma once
// UIDrawList: what the screen-space interface shows this frame, as a flat list of rectangles
// in a target's pixels, in drawing order. One list feeds every way of showing the game (the
// software rasteriser behind snapshots, tests and the window), so all of them show the same.
//
// Sections:
//   1. Commands
//   2. Building from the interface model
//   3. Text layout (also used on its own by tests and tools)
//
// Order: screen-space canvases by sorting order (a nested canvas that overrides the sorting is
// a canvas of its own), ties in the order they were enabled; inside a canvas, depth first in
// hierarchy order, each object's graphics before its children's. Inactive objects, disabled
// graphics and fully transparent ones draw nothing. A UIRectMask, and a scroll view's
// viewport, clip their children.
//
// Graphics outside every canvas ride on the world (a label over the hole, a floating reward):
// with a camera given they are drawn first, under the canvases, as a box of
// kWorldElementSize reference units centred where the camera sees their object, at the scale
// of the screen's interface, images before labels. Behind the camera they are not drawn.
//
// Building only reads the interface: it changes no element, so drawing never moves the game.
// Commands point at textures and glyphs that live at least as long as the call that draws them
// (the sprites' textures and the process's glyph cache): draw a list in the frame it was built.

#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/UIImage.h"

namespace engine {

class Camera;
struct Glyph;
struct TextLayoutSettings;
class Texture2D;
class UIText;

// ---- 1. Commands ------------------------------------------------------------------------

enum class UIDrawKind { Solid, Textured, Glyph };

struct UIDrawCommand {
    UIDrawKind kind = UIDrawKind::Solid;
    // In target pixels, origin at the bottom left.
    Rect rect;
    // Straight (not premultiplied) colour; the alpha already includes the canvas groups'.
    Color color = Color::white();
    // Nothing outside it is drawn.
    Rect clip;
    // Textured: the texture and the normalised part of it that fills `rect`.
    const Texture2D* texture = nullptr;
    Rect uv{0.0f, 0.0f, 1.0f, 1.0f};
    // Glyph: its coverage bitmap covers `rect` exactly (whole pixels).
    const engine::Glyph* glyph = nullptr;
    // A radial fill draws only the part of `rect` its sweep has reached.
    bool radialFill = false;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;
};

// ---- 2. Building ------------------------------------------------------------------------

class UIDrawList {
public:
    // The interface of the current screen, mapped onto a target of this size (the screen's
    // pixels stretched to it: a snapshot smaller than the screen shows the same layout). The
    // list keeps its capacity from frame to frame.
    void Build(int targetWidth, int targetHeight, const Camera* worldCamera = nullptr);

    // The box, in reference units, of a graphic outside every canvas.
    static constexpr float kWorldElementSize = 100.0f;

    const std::vector<UIDrawCommand>& commands() const { return commands_; }
    void Clear() { commands_.clear(); }

    // Appends a text's glyphs laid out in `rect` (target pixels); `scale` turns the label's
    // units (its font size) into target pixels.
    void AddText(const UIText& text, Rect rect, float scale, Color color, Rect clip);
    // A line of the host's own (an overlay that is no interface element), and a plain
    // rectangle, both in target pixels.
    void AddLabel(const std::string& text, Rect rect, const TextLayoutSettings& settings, Rect clip);
    void AddSolid(Rect rect, Color color, Rect clip);

private:
    std::vector<UIDrawCommand> commands_;
};

// ---- 3. Text layout ---------------------------------------------------------------------

// One glyph of a laid-out text: where its pen sits on the baseline, in target pixels.
struct PlacedGlyph {
    char32_t codepoint = 0;
    float penX = 0.0f;
    float baseline = 0.0f;
    int pixelSize = 0;
    bool bold = false;
    Color color;
};

struct TextLayoutSettings {
    int pixelSize = 14;
    // The label's size in its own units: a <size=N> tag is scaled by pixelSize / unitSize.
    int unitSize = 14;
    bool bold = false;
    bool richText = true;
    bool wrap = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color color = Color::white();
};

// Lays `text` out in `rect`: rich-text tags (<b>, <i>, <color=#RRGGBB[AA]> or a colour name,
// <size=N>, and their closing tags) change the style of what follows and are not drawn; a tag
// that is not one of these is drawn as text. Lines break at "\n" and, when wrapping, at the
// last space that keeps a line inside the rect's width (a word wider than the rect stands
// alone on its line).
std::vector<PlacedGlyph> LayoutText(const std::string& text, Rect rect, const TextLayoutSettings& settings);
// The same into `placed` (cleared first), which keeps its capacity.
void LayoutText(const std::string& text, Rect rect, const TextLayoutSettings& settings, std::vector<PlacedGlyph>& placed);

}  // namespace engine
