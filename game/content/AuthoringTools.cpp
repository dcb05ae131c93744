/*
 * Tears down plate frames, builds the object and the quad used for flat imposters, and registers
 * the authoring components with the engine. ImposterObjectBaker passes its fields to
 * ImposterBaker::Bake, which reads the target alone and ignores camera, folder and resolution. The
 * Fields methods hand a visitor the listed members by name.
 */
#include "game/content/AuthoringTools.h"

#include "engine/log/Debug.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"
#include "framework/geometry/ProceduralPlaneMesh.h"

ENGINE_REGISTER(LegoPlateFrame, engine::Component);
ENGINE_REGISTER(ImposterObjectBaker, engine::Component);
ENGINE_REGISTER(ReplacePieces, engine::Component);
ENGINE_REGISTER(LegoShelfDisplay, engine::Component);
ENGINE_REGISTER(LegoShopDisplay, engine::Component);
ENGINE_REGISTER(ShopImposterBaker, engine::Component);
ENGINE_REGISTER(ImageMetaData, engine::Component);
ENGINE_REGISTER(IconCaptureSettings, engine::Component);

// ---- LegoPlateFrame -------------------------------------------------------------------------

void LegoPlateFrame::BuildFrame(Int2, const std::shared_ptr<engine::Material>&) { Clear(); }

// Entries whose object is already gone are skipped, and emptying the list afterwards leaves a
// second call nothing to destroy. BuildFrame comes here whatever size and material it is given.
void LegoPlateFrame::Clear() {
    for (const engine::Ref<engine::SceneObject>& piece : frame)
        if (piece) engine::Destroy(piece);
    frame.clear();
}

void LegoPlateFrame::Fields(engine::FieldVisitor& v) {
    v("plateTemplate4x4", plateTemplate4x4);
    v("frameSize", frameSize);
    v("frame", frame);
}

// ---- ImposterBaker --------------------------------------------------------------------------

engine::SceneObject* ImposterBaker::Bake(engine::SceneObject* targetObject, engine::Camera*, const std::string&,
                                         int) {
    if (!targetObject) {
        engine::Debug::LogWarning("ImposterBaker: no target object to bake");
        return nullptr;
    }
    const engine::Transform* target = targetObject->transform();
    // A target named "Tower" yields "Imposter-Tower". Nothing here looks for an earlier imposter,
    // so baking twice creates two objects.
    engine::SceneObject* imposter = engine::SceneObject::Create("Imposter-" + targetObject->name);
    engine::Transform* t = imposter->transform();
    // The parent is set before the rest because the local scale copied below is relative to it:
    // under the same parent, equal local scales give equal sizes. The position and rotation are
    // world values, set once the parent is in place.
    t->SetParent(target->parent(), false);
    t->SetPositionAndRotation(target->position(), target->rotation());
    t->SetLocalScale(target->localScale());
    return imposter;
}

engine::SceneObject* ImposterBaker::CreateQuad() {
    engine::SceneObject* quad = engine::SceneObject::Create("Quad");
    const Tavik::Geometry::ProceduralPlaneMesh plane;
    quad->AddComponent<engine::MeshFilter>()->SetSharedMesh(
        plane.BuildMesh(engine::Vector3::zero(), engine::Vector3::back(), engine::Vector3::right(), {1.0f, 1.0f}, {1, 1})
            .BuildMesh(false));
    auto* renderer = quad->AddComponent<engine::MeshRenderer>();
    renderer->shadowCastingMode = engine::ShadowCastingMode::Off;
    renderer->receiveShadows = false;
    renderer->lightProbeUsage = engine::LightProbeUsage::Off;
    renderer->reflectionProbeUsage = engine::ReflectionProbeUsage::Off;
    return quad;
}

void ImposterObjectBaker::Fields(engine::FieldVisitor& v) {
    v("targetObject", targetObject);
    v("targetCamera", targetCamera);
    v("assetsPath", assetsPath);
    v("textureResolution", textureResolution);
}

// ---- ReplacePieces --------------------------------------------------------------------------

void ReplacePieces::ReplaceObjects() {
    // With a replacement set this does nothing, and the listed objects stay untouched either way.
    if (!replacementObject) engine::Debug::LogWarning("ReplacePieces: set a replacement object first");
}

void ReplacePieces::Fields(engine::FieldVisitor& v) {
    v("objectsToReplace", objectsToReplace);
    v("replacementObject", replacementObject);
}
