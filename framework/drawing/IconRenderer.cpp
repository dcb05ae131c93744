/*
 * Renders models into square icons through a dedicated camera. RenderIconTexture does the work:
 * PlaceModel puts a sized and framed copy under the mount, the camera renders it off-screen, and
 * the pixels are read back before the copy is destroyed. The sprite and PNG functions build on
 * that texture and pass its failure on. Each render borrows the shared camera and the active
 * render target, so the order of setting, reading and restoring them matters. The skinned mesh
 * copy stands apart and uses none of this state.
 */
#include "framework/drawing/IconRenderer.h"

// Sections:
//   1. Registration and fields
//   2. Placing and framing the model
//   3. Rendering icons
//   4. Static copies of skinned meshes

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderTexture.h"
#include "engine/resources/Application.h"
#include "engine/resources/Files.h"
#include "engine/scene/Objects.h"
#include "engine/types/Types.h"
#include "framework/scene/GameUtil.h"

// ---- 1. Registration and fields ---------------------------------------------------------

ENGINE_REGISTER(IconRenderer, engine::Component);

void IconRenderer::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("camera", camera);
    v("mount", mount);
    v("cameraOffset", cameraOffset);
    v("manualRenderPath", manualRenderPath);
    v("manualRenderResolution", manualRenderResolution);
}

// ---- 2. Placing and framing the model ---------------------------------------------------

engine::SceneObject* IconRenderer::PlaceModel(const engine::SceneObject* modelTemplate, const ModelOperation& op) {
    engine::SceneObject* copy = engine::Instantiate(modelTemplate, mount.Get(), false);
    if (!copy) return nullptr;
    engine::Transform* t = copy->transform();
    // The copy starts from a neutral local transform, so the template's own placement and scale do
    // not affect the measurement below.
    t->SetLocalPosition(engine::Vector3::zero());
    t->SetLocalRotation(engine::Quaternion::identity());
    t->SetLocalScale(engine::Vector3::one());

    // A model with nothing drawn has no size to scale to (the factor would be infinite and
    // poison every later transform), so it is rendered as it comes.
    const engine::Vector3 size = GameUtil::GetObjectBoundingBoxSize(copy);
    // Only the largest side counts, so proportions are kept: a model of 0.5 x 3 x 1 has a largest
    // side of 3 and is scaled by 0.5 to reach 1.5. fmax skips a NaN operand, so the isfinite test
    // catches an infinite side or three NaN sides.
    const float largest = std::fmax(size.x, std::fmax(size.y, size.z));
    const bool framable = std::isfinite(largest) && largest > 0.0f;
    if (framable) {
        GameUtil::SizeObjectToFixedWorldSize(copy, kModelSize);
    } else {
        engine::Debug::LogWarning("IconRenderer: the model \"" + modelTemplate->name +
                                  "\" draws nothing; it is rendered unscaled and unframed");
    }
    // The reference is taken before the operation runs, because the raw pointer could not show
    // afterwards that the copy was destroyed.
    engine::Ref<engine::SceneObject> placed(copy);
    // An empty std::function throws when called, and the default argument is an empty one.
    if (op) op(copy);
    // The operation is the caller's code: it may have removed the copy or the camera.
    if (!placed) return nullptr;
    if (framable && camera) {
        // Measured again because the operation may have moved, turned or resized the copy.
        const engine::Vector3 centre = GameUtil::GetObjectBoundingBox(copy).center;
        engine::Transform* cameraTransform = camera->transform();
        // With a centre of (0, 1, 0) and an offset of (0, 0, -5) the camera stands at (0, 1, -5).
        // The position comes first because the direction of LookAt depends on it. The camera is
        // not moved back after the render, so a later call without a template renders from here.
        cameraTransform->SetPosition(centre + cameraOffset);
        cameraTransform->LookAt(centre, engine::Vector3::up());
    }
    return copy;
}

// ---- 3. Rendering icons -----------------------------------------------------------------

std::shared_ptr<engine::Texture2D> IconRenderer::RenderIconTexture(const engine::SceneObject* modelTemplate,
                                                                   const ModelOperation& op, int resolution) {
    if (!camera) {
        engine::Debug::LogError("IconRenderer: no camera is set; no icon is rendered");
        return nullptr;
    }
    // Checked before the model is placed and the textures are allocated, so a refused size leaves
    // the scene untouched.
    if (resolution < 1 || resolution > engine::Texture::kMaxSize) {
        engine::Debug::LogError("IconRenderer: an icon resolution of " + std::to_string(resolution) +
                                " is outside 1.." + std::to_string(engine::Texture::kMaxSize));
        return nullptr;
    }

    // A null copy does not stop the render: if the template could not be copied or the operation
    // removed the copy, the picture shows whatever else the camera sees.
    engine::Ref<engine::SceneObject> copy = modelTemplate ? PlaceModel(modelTemplate, op) : nullptr;
    // `op` may have destroyed the camera; there is then nothing to render with.
    if (!camera) {
        // This early return has to remove the copy itself, or it would stay under the mount and
        // appear in later icons.
        if (copy) engine::DestroyImmediate(copy.Get());
        engine::Debug::LogError("IconRenderer: the camera went away while the model was placed");
        return nullptr;
    }

    auto texture = std::make_shared<engine::Texture2D>(resolution, resolution);
    auto target = std::make_shared<engine::RenderTexture>(resolution, resolution, 16);
    target->filterMode = engine::FilterMode::Trilinear;

    // The camera's own target and the active target are borrowed for this one render and put
    // back afterwards, so neither keeps pointing at the target released below.
    std::shared_ptr<engine::RenderTexture> previousCameraTarget = camera->targetTexture;
    std::shared_ptr<engine::RenderTexture> previousActive = engine::RenderTexture::active();

    camera->targetTexture = target;
    camera->Render();
    // ReadPixels takes no source argument and reads from the active target, so the target must be
    // active, and already rendered, before the read.
    engine::RenderTexture::SetActive(target);
    const float side = static_cast<float>(resolution);
    texture->ReadPixels(engine::Rect(0.0f, 0.0f, side, side), 0, 0);
    texture->Apply();

    // Released only once the pixels are in the texture. An early return added between borrowing
    // the targets and this point would have to release and restore them as well.
    target->Release();
    camera->targetTexture = std::move(previousCameraTarget);
    engine::RenderTexture::SetActive(previousActive);

    // Destroyed at once rather than later, so that a second icon rendered straight afterwards does
    // not show this model too.
    if (copy) engine::DestroyImmediate(copy.Get());
    return texture;
}

std::shared_ptr<engine::Sprite> IconRenderer::RenderIconSprite(const engine::SceneObject* modelTemplate,
                                                               const ModelOperation& op, int resolution) {
    std::shared_ptr<engine::Texture2D> texture = RenderIconTexture(modelTemplate, op, resolution);
    // RenderIconTexture has already logged the reason, and a texture here means the resolution was
    // in range.
    if (!texture) return nullptr;
    const float side = static_cast<float>(resolution);
    // At a resolution of 256 the rectangle is 256 x 256 and the pivot argument is (128, 128).
    return engine::Sprite::Create(std::move(texture), engine::Rect(0.0f, 0.0f, side, side),
                                  engine::Vector2(side / 2.0f, side / 2.0f));
}

engine::Result<std::shared_ptr<engine::Texture2D>> IconRenderer::RenderIconPNG(
    const std::filesystem::path& folder, std::string_view fileName, const engine::SceneObject* modelTemplate,
    const ModelOperation& op, int resolution) {
    using TextureResult = engine::Result<std::shared_ptr<engine::Texture2D>>;
    // The name is checked before anything is rendered: a refused path wastes no work.
    engine::Result<std::filesystem::path> file = engine::SafeJoin(folder, fileName);
    if (!file.ok()) return TextureResult::Fail("IconRenderer: refused icon path \"" + std::string(fileName) +
                                               "\": " + file.error());
    std::shared_ptr<engine::Texture2D> texture = RenderIconTexture(modelTemplate, op, resolution);
    // The detailed cause is in the log; the result carries only this general message.
    if (!texture) return TextureResult::Fail("IconRenderer: the icon could not be rendered");
    const std::vector<std::uint8_t> png = texture->EncodeToPNG();
    engine::Result<void> written = engine::Files::WriteBytes(file.value(), png);
    // The rendered texture is dropped on a failed write, so a caller that gets a texture knows its
    // file was written.
    if (!written.ok()) return TextureResult::Fail(written.error());
    return texture;
}

engine::Result<std::shared_ptr<engine::Texture2D>> IconRenderer::RenderIconPNG(
    std::string_view path, const engine::SceneObject* modelTemplate, const ModelOperation& op, int resolution) {
    // The path goes in as the file name, so the same check keeps it inside the data folder.
    return RenderIconPNG(engine::Application::persistentDataPath(), path, modelTemplate, op, resolution);
}

// ---- 4. Static copies of skinned meshes -------------------------------------------------

engine::SceneObject* IconRenderer::MakeStaticMeshCopyOfSkinnedMesh(const engine::SkinnedMeshRenderer* sm) {
    if (!sm) return nullptr;
    engine::SceneObject* copy = engine::SceneObject::Create("Static-" + sm->sceneObject()->name);
    // A fresh mesh for each copy: later movement of the skinned source does not change a pose that
    // has been baked.
    auto mesh = std::make_shared<engine::Mesh>();
    sm->BakeMesh(*mesh);
    copy->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
    // The materials are shared, not duplicated, so changing one of them shows on the source and on
    // the copy.
    copy->AddComponent<engine::MeshRenderer>()->SetSharedMaterials(sm->sharedMaterials());
    return copy;
}
