#pragma once
// ScreenRenderer: one frame of what the player sees: the main camera's view (the camera's
// software rasteriser) with the screen-space interface drawn over it (UIDrawList through
// UIRasterizer). Snapshots, tests and the window draw through it, so a snapshot shows what
// the window shows.
//
// A frame is drawn in two steps: Capture reads the scene and the interface into a ScreenFrame
// (the camera's projected triangles, the interface's draw list with the pixels it reads),
// plain data that touches no engine object afterwards; Draw fills pixels from that data alone,
// on any thread. Render does both at once, into a render texture (and, drawing the interface in
// the frame that built its list, copies nothing the list reads). Either way the pixels are the
// same.
//
// Capturing reads the scene and the interface and writes only the frame: it never moves the
// game. The renderer keeps its frame and draw list, so a steady frame allocates nothing.

#include <memory>

#include "engine/render/CameraView.h"
#include "engine/render/PixelTarget.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/UIDrawList.h"
#include "engine/ui/UIRasterizer.h"

namespace engine {

class Camera;

// What one frame shows, for a target of width x height pixels.
struct ScreenFrame {
    int width = 0;
    int height = 0;
    // Without a camera the view is black.
    bool hasView = false;
    CameraView view;
    UIDrawCapture interface;
};

class ScreenRenderer {
public:
    // Draws into `target` (created when needed). Without a main camera the view is black and
    // the interface is drawn over it. False when there was no main camera.
    bool Render(const std::shared_ptr<RenderTexture>& target);
    // The same with the view of `camera` (null: no view, black under the interface).
    bool Render(const std::shared_ptr<RenderTexture>& target, Camera* camera);

    // What Render would draw into a target of this size, into `frame` (which keeps its
    // capacity). False when there was no camera.
    bool Capture(int width, int height, Camera* camera, ScreenFrame& frame);
    // Fills `target`, which must be of the frame's size (else nothing is drawn), from the frame
    // alone: safe on any thread while the game goes on.
    static void Draw(const ScreenFrame& frame, PixelTarget target);

    // The interface commands of the last frame drawn or captured.
    const UIDrawList& drawList() const { return drawList_; }

private:
    // The camera's part of a frame (black without a camera).
    static bool CaptureView(int width, int height, Camera* camera, ScreenFrame& frame);
    static void DrawView(const ScreenFrame& frame, PixelTarget target);

    UIDrawList drawList_;
    ScreenFrame frame_;
};

}  // namespace engine
