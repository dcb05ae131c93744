#pragma once
// IconRenderer: renders a 3D model into a square picture for use as an icon (a texture, a
// sprite or a PNG file), and freezes a skinned mesh's pose into a static copy.
//
// Sections:
//   1. Fields
//   2. Rendering icons
//   3. Static copies of skinned meshes
//
// The scene holds one IconRenderer with a dedicated camera and a mount point. A model
// template is copied under the mount, scaled so that its largest side is 1.5 units, framed by
// the camera from `cameraOffset`, and rendered once into an off-screen target whose pixels are
// read back; the copy is then destroyed at once. The camera's own target and the active render
// target are put back as they were, so nothing is left pointing at the released target.
//
// Rendering is synchronous on the main thread and allocates a texture and a target per call:
// icons are made on demand, never per frame.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "framework/runtime/SafeInstancedComponent.h"

class IconRenderer : public Tavik::Core::SafeInstancedComponent<IconRenderer> {
public:
    using ModelOperation = std::function<void(engine::SceneObject* copy)>;

    // The largest side of a model copy, in world units, before it is framed.
    static constexpr float kModelSize = 1.5f;

    // ---- 1. Fields ------------------------------------------------------------------------

    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::Transform> mount;
    // The camera's position relative to the centre of the model's bounds.
    engine::Vector3 cameraOffset;
    // Manual renders from authoring tools; the operations below do not read them.
    std::string manualRenderPath = "Assets/test.png";
    int manualRenderResolution = 256;

    void Fields(engine::FieldVisitor& v) override;

    // ---- 2. Rendering icons ---------------------------------------------------------------

    // A new `resolution` x `resolution` texture of the model. Without a template the camera
    // renders what it sees now, from where it is. `op` runs on the copy after it is sized and
    // before it is framed. Null (with an error) without a camera or for a resolution outside
    // 1..Texture::kMaxSize.
    std::shared_ptr<engine::Texture2D> RenderIconTexture(const engine::SceneObject* modelTemplate,
                                                         const ModelOperation& op = {}, int resolution = 256);
    // The texture under a sprite over its whole rectangle, with the pivot argument
    // (resolution / 2, resolution / 2).
    std::shared_ptr<engine::Sprite> RenderIconSprite(const engine::SceneObject* modelTemplate,
                                                     const ModelOperation& op = {}, int resolution = 256);
    // Renders the texture and writes it as PNG to `folder` / `fileName`, creating the file or
    // replacing it. The name may hold sub-folders ("icons/coin.png") but must stay inside
    // `folder`; a refused name, a failed render or a failed write is the error.
    engine::Result<std::shared_ptr<engine::Texture2D>> RenderIconPNG(const std::filesystem::path& folder,
                                                                     std::string_view fileName,
                                                                     const engine::SceneObject* modelTemplate,
                                                                     const ModelOperation& op = {},
                                                                     int resolution = 256);
    // The same inside the game's data folder (Application::persistentDataPath).
    engine::Result<std::shared_ptr<engine::Texture2D>> RenderIconPNG(std::string_view path,
                                                                     const engine::SceneObject* modelTemplate,
                                                                     const ModelOperation& op = {},
                                                                     int resolution = 256);

    // ---- 3. Static copies of skinned meshes -----------------------------------------------

    // A new root object "Static-" + the source object's name, drawing the skinned renderer's
    // current pose as a plain mesh with its shared materials. The caller owns the object and
    // destroys it. Null for a null renderer.
    static engine::SceneObject* MakeStaticMeshCopyOfSkinnedMesh(const engine::SkinnedMeshRenderer* sm);

private:
    // Copies the template under the mount, sizes it, runs `op` and turns the camera onto it.
    engine::SceneObject* PlaceModel(const engine::SceneObject* modelTemplate, const ModelOperation& op);
};
