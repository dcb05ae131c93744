#pragma once
// UIRasterizer: draws a UIDrawList into a render texture in software, each command blended
// over what is there (source over, straight alpha), in list order. Snapshots, tests and the
// window's software path all draw through it, so their pixels agree exactly.
//
// A pixel belongs to a rectangle when its centre lies inside it and inside the command's clip.
// Textures are sampled at the nearest texel; glyphs by their coverage.
//
// A list's commands point at the interface's textures and glyphs, so it is drawn in the frame
// that built it. A UIDrawCapture copies a list with the pixels its commands read: it touches
// no engine object afterwards, and draws the same pixels later or on another thread.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/render/Font.h"
#include "engine/render/PixelTarget.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

// Texels that a textured command reads: width x height, rows from the bottom.
struct UITexels {
    int width = 0;
    int height = 0;
    const Color32* texels = nullptr;
};

class UIDrawCapture {
public:
    // Copies the commands and, once each, the textures and glyphs they read. The capture keeps
    // its capacity from frame to frame.
    void Capture(std::span<const UIDrawCommand> commands);
    void Clear();
    std::size_t size() const { return commands_.size(); }

private:
    friend void DrawUI(PixelTarget target, const UIDrawCapture& capture);
    struct Texels {
        int width = 0;
        int height = 0;
        std::vector<Color32> texels;
    };
    // The commands without their pointers; sources_[i] is command i's texture or glyph in
    // textures_ or glyphs_ (by its kind), -1 for none.
    std::vector<UIDrawCommand> commands_;
    std::vector<int> sources_;
    std::vector<Texels> textures_;
    std::vector<Glyph> glyphs_;
    // Used while capturing only: what was copied already, by the address it was read from.
    std::unordered_map<const void*, int> copied_;
};

// Creates the target when needed. Commands with no area, or outside the target, cost nothing.
void DrawUI(RenderTexture& target, std::span<const UIDrawCommand> commands);
// The captured commands, as DrawUI draws the list they were captured from.
void DrawUI(PixelTarget target, const UIDrawCapture& capture);

}  // namespace engine
