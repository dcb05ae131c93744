#pragma once
// CameraView: one frame of a camera, captured: the viewport, how it is cleared and the
// triangles it sees, already lit, clipped to the near plane and projected to the target's
// pixels. It is plain data: once Camera::Capture has filled it, DrawCameraView rasterises it
// on any thread without reading the scene again, and gives the pixels Camera::Render gives.

#include <vector>

#include "engine/math/Rect.h"
#include "engine/render/Color32.h"
#include "engine/render/PixelTarget.h"

namespace engine {

struct CameraView {
    // A corner in the target's pixels; depth 0 (near) .. 1 (far).
    struct Vertex {
        double x, y, depth;
    };
    struct Triangle {
        Vertex a, b, c;
        Color32 color;
    };

    // The target's size the view was captured for.
    int width = 0;
    int height = 0;
    // Pixel columns x0..x1-1, rows y0..y1-1: the viewport within the target (empty: nothing
    // is drawn, not even the clear).
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool clearColor = false;
    bool clearDepth = false;
    Color32 background;
    // In drawing order; the list keeps its capacity from frame to frame.
    std::vector<Triangle> triangles;

    void Clear() {
        x0 = y0 = x1 = y1 = 0;
        triangles.clear();
    }
};

// Clears the viewport as captured and fills the triangles in order, each pixel whose centre
// lies inside one and nearer than the depth buffer (when the target has one).
void DrawCameraView(const CameraView& view, PixelTarget target);

}  // namespace engine
