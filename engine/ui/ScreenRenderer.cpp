/*
 * Produces one frame in two layers, the camera's view first and the interface over it, since the
 * second pass draws onto pixels the first has filled. Render goes straight through using the
 * renderer's own frame and draw list. Capture stores both layers in the caller's frame, and the
 * static Draw later replays them without touching the renderer's members.
 */
#include "engine/ui/ScreenRenderer.h"

#include <algorithm>
#include <cstddef>

#include "engine/render/Camera.h"

namespace engine {

bool ScreenRenderer::Render(const std::shared_ptr<RenderTexture>& target) { return Render(target, Camera::main()); }

bool ScreenRenderer::Render(const std::shared_ptr<RenderTexture>& target, Camera* camera) {
    if (!target) return false;
    target->Create();
    const bool viewed = CaptureView(target->width(), target->height(), camera, frame_);
    DrawView(frame_, PixelTarget::Of(*target));
    // Drawn in the frame that built it, the list needs no copy of what it reads.
    drawList_.Build(target->width(), target->height(), camera);
    DrawUI(*target, drawList_.commands());
    return viewed;
}

bool ScreenRenderer::Capture(int width, int height, Camera* camera, ScreenFrame& frame) {
    const bool viewed = CaptureView(width, height, camera, frame);
    drawList_.Build(frame.width, frame.height, camera);
    // The next Build reuses the draw list, so the frame takes its own capture of the commands
    // here.
    frame.interface.Capture(drawList_.commands());
    return viewed;
}

bool ScreenRenderer::CaptureView(int width, int height, Camera* camera, ScreenFrame& frame) {
    frame.width = std::max(width, 0);
    frame.height = std::max(height, 0);
    frame.hasView = camera != nullptr;
    if (camera) {
        camera->Capture(frame.width, frame.height, frame.view);
    } else {
        frame.view.Clear();
    }
    return camera != nullptr;
}

void ScreenRenderer::Draw(const ScreenFrame& frame, PixelTarget target) {
    // Capture clamps negative sizes to 0, so a frame captured at -5 x 10 matches only a 0 x 10
    // target.
    if (frame.width != target.width || frame.height != target.height || !target.pixels) return;
    DrawView(frame, target);
    DrawUI(target, frame.interface);
}

void ScreenRenderer::DrawView(const ScreenFrame& frame, PixelTarget target) {
    if (frame.hasView) {
        DrawCameraView(frame.view, target);
    } else {
        // Widening before the multiplication keeps a large pixel count from overflowing int.
        const std::size_t count = static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height);
        std::fill(target.pixels, target.pixels + count, Color32::FromColor(Color::black()));
        if (target.depth) std::fill(target.depth, target.depth + count, 1.0f);
    }
}

}  // namespace engine
