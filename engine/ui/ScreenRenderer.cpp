#include "engine/ui/ScreenRenderer.h"

#include "engine/render/Camera.h"
#include "engine/ui/UIRasterizer.h"


namespace engine {

bool ScreenRenderer::Render(const std::shared_ptr<RenderTexture>& target) { return Render(target, Camera::main()); }

bool ScreenRenderer::Render(const std::shared_ptr<RenderTexture>& target, Camera* camera) {
    if (!target) return false;
    target->Create();
    if (camera) {
        // The camera draws into whatever target it holds; it is lent this one for the frame.
        std::shared_ptr<RenderTexture> previous = camera->targetTexture;
        camera->targetTexture = target;
        camera->Render();
        camera->targetTexture = previous;
    } else {
        target->Clear(true, true, Color::black());
    }
    drawList_.Build(target->width(), target->height(), camera);
    DrawUI(*target, drawList_.commands());
    return camera != nullptr;
}

}  // namespace engine
