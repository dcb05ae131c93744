#pragma once
// UIRasterizer: draws a UIDrawList into a render texture in software, each command blended
// over what is there (source over, straight alpha), in list order. Snapshots, tests and the
// window's software path all draw through it, so their pixels agree exactly.
//
// A pixel belongs to a rectangle when its centre lies inside it and inside the command's clip.
// Textures are sampled at the nearest texel; glyphs by their coverage.

#include <span>

#include "engine/render/RenderTexture.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

// Creates the target when needed. Commands with no area, or outside the target, cost nothing.
void DrawUI(RenderTexture& target, std::span<const UIDrawCommand> commands);

}  // namespace engine
