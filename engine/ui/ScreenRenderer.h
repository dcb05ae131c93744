#pragma once
// ScreenRenderer: one frame of what the player sees: the main camera's view (the camera's
// software rasteriser) with the screen-space interface drawn over it (UIDrawList through
// UIRasterizer). Snapshots, tests and the window draw through it, so a snapshot shows what
// the window shows.
//
// Drawing reads the scene and the interface and writes only the target's pixels: it never
// moves the game. The renderer keeps its draw list, so a steady frame allocates nothing.

#include <memory>

#include "engine/render/RenderTexture.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

class Camera;

class ScreenRenderer {
public:
    // Draws into `target` (created when needed). Without a main camera the view is black and
    // the interface is drawn over it. False when there was no main camera.
    bool Render(const std::shared_ptr<RenderTexture>& target);
    // The same with the view of `camera` (null: no view, black under the interface).
    bool Render(const std::shared_ptr<RenderTexture>& target, Camera* camera);

    // The interface commands of the last frame drawn.
    const UIDrawList& drawList() const { return drawList_; }

private:
    UIDrawList drawList_;
};

}  // namespace engine
