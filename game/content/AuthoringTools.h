#pragma once
// The scene authors' tools and markers. Their working steps (laying out a frame of plates,
// rendering a model into a flat imposter texture, replacing pieces by another model) belong to
// authoring the scene, so in the game they do nothing, or only the part that needs no author:
// an imposter bake makes the object that would carry the picture, a replacement without a
// replacement model says so. The markers only tag objects.
//
// Sections:
//   1. Int2 (two integers)
//   2. LegoPlateFrame
//   3. ImposterBaker and ImposterObjectBaker
//   4. ReplacePieces
//   5. Markers
//
// Asset references (materials, textures) are set in code: they are not listed fields.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

// ---- 1. Int2 ------------------------------------------------------------------------------

struct Int2 {
    std::int32_t x = 0;
    std::int32_t y = 0;
    void Fields(engine::FieldVisitor& v) {
        v("x", x);
        v("y", y);
    }
};

// ---- 2. LegoPlateFrame --------------------------------------------------------------------

class LegoPlateFrame : public engine::Component {
public:
    engine::Ref<engine::SceneObject> plateTemplate4x4;
    std::shared_ptr<engine::Material> material;
    // In plates.
    Int2 frameSize;
    std::vector<engine::Ref<engine::SceneObject>> frame;

    void EditorBuild() { BuildFrame(frameSize, material); }
    // Clears the frame; laying out the plates is an authoring step, so the frame stays empty.
    void BuildFrame(Int2 size, const std::shared_ptr<engine::Material>& mat);
    // Destroys every piece of the frame and empties the list.
    void Clear();
    void Build(engine::Vector3, const std::shared_ptr<engine::Material>&) {}

    void Fields(engine::FieldVisitor& v) override;
};

// ---- 3. ImposterBaker and ImposterObjectBaker ---------------------------------------------

class ImposterBaker {
public:
    // The object that carries the imposter: "Imposter-" + the target's name, under the target's
    // parent, at its world position and rotation with its local scale. Null without a target.
    // Rendering the picture and saving it happen only while authoring.
    static engine::SceneObject* Bake(engine::SceneObject* targetObject, engine::Camera* targetCamera,
                                     const std::string& assetsPath, int textureResolution);
    // "Quad": a 1 x 1 quad centred on the origin, facing -z with +x as its x axis, drawn by a
    // renderer that neither casts nor receives shadows and uses no light or reflection probes.
    static engine::SceneObject* CreateQuad();
    static void SaveTextureAsPNG(const engine::Texture2D*, const std::string&) {}
};

class ImposterObjectBaker : public engine::Component {
public:
    engine::Ref<engine::SceneObject> targetObject;
    engine::Ref<engine::Camera> targetCamera;
    // The output folder inside the project's assets.
    std::string assetsPath;
    std::int32_t textureResolution = 512;

    engine::SceneObject* Create() {
        return ImposterBaker::Bake(targetObject.Get(), targetCamera.Get(), assetsPath, textureResolution);
    }

    void Fields(engine::FieldVisitor& v) override;
};

// ---- 4. ReplacePieces ---------------------------------------------------------------------

class ReplacePieces : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> objectsToReplace;
    engine::Ref<engine::SceneObject> replacementObject;

    // Without a replacement model it asks for one; the replacement is an authoring step.
    void ReplaceObjects();
    void Replace() {}

    void Fields(engine::FieldVisitor& v) override;
};

// ---- 5. Markers ---------------------------------------------------------------------------

class LegoShelfDisplay : public engine::Component {};
class LegoShopDisplay : public engine::Component {};
class ShopImposterBaker : public engine::Component {};
class ImageMetaData : public engine::Component {};

// The size and picture of an icon captured while authoring.
class IconCaptureSettings : public engine::Component {
public:
    Int2 resolution;
    std::shared_ptr<engine::Texture2D> icon;

    void Fields(engine::FieldVisitor& v) override { v("resolution", resolution); }
};
