/*
 * Gives six independent scene components their run-time behaviour. Each takes what it needs at
 * creation, start or enabling, such as a camera, an offset or a base height, and the ones that
 * move or turn something apply it again each frame. References to other objects are resolved at
 * the moment of use, so an unset one skips the work instead of failing. The Fields methods pass
 * the base component's fields first and then the configurable ones, leaving out values worked out
 * at run time.
 */
#include "framework/scene/SceneBehaviours.h"

#include <cmath>
#include <numbers>

#include "engine/animation/Animator.h"
#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/scene/CameraUtility.h"
#include "framework/scene/IListExtensions.h"

ENGINE_REGISTER(ActivateRandomItem, engine::Component);
ENGINE_REGISTER(AnimCallbacks, engine::Component);
ENGINE_REGISTER(Billboard, engine::Component);
ENGINE_REGISTER(HoverAbove, engine::Component);
ENGINE_REGISTER(BobObj, engine::Component);
ENGINE_REGISTER(BTCarrowLookDown, engine::Component);

ENGINE_METHOD(AnimCallbacks, DisableObject);
ENGINE_METHOD(AnimCallbacks, EnableObject);
ENGINE_METHOD(AnimCallbacks, DestroyObject);

using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

// ---- 1. ActivateRandomItem --------------------------------------------------------------

void ActivateRandomItem::OnEnabled() {
    if (items.empty()) {
        engine::Debug::LogWarning("ActivateRandomItem: no items to choose from on " + sceneObject()->name);
        return;
    }
    // Everything goes off first, so the pick of an earlier enabling does not stay visible beside
    // the new one. Empty entries are skipped here but still take part in the draw; picking one
    // leaves the whole set hidden.
    for (const auto& item : items)
        if (SceneObject* o = item.Get()) o->SetActive(false);
    if (SceneObject* chosen = IListExtensions::RandomItem(items).Get()) chosen->SetActive(true);
}

void ActivateRandomItem::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("items", items);
}

// ---- 2. AnimCallbacks -------------------------------------------------------------------

void AnimCallbacks::OnCreate() {
    anim = GetComponent<engine::Animator>();
    // Filled in once here, so the three operations below need no fallback of their own.
    if (!referenceObject) referenceObject = sceneObject();
}

void AnimCallbacks::DisableObject() {
    if (SceneObject* o = referenceObject.Get()) o->SetActive(false);
}

void AnimCallbacks::EnableObject() {
    if (SceneObject* o = referenceObject.Get()) o->SetActive(true);
}

void AnimCallbacks::DestroyObject() {
    if (SceneObject* o = referenceObject.Get()) engine::Destroy(o);
}

void AnimCallbacks::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("referenceObject", referenceObject);
}

// ---- 3. Billboard -----------------------------------------------------------------------

void Billboard::OnCreate() {
    // Chosen once: a later change of main camera or of these two fields has no effect. With
    // specifyCamera set and no overrideCamera there is no fallback to the main camera, only the
    // warning.
    engine::Camera* camera = specifyCamera ? overrideCamera.Get() : CameraUtility::mainCamera();
    if (camera) {
        cam = camera->transform();
    } else {
        engine::Debug::LogWarning("Billboard: no camera to follow on " + sceneObject()->name);
    }
}

void Billboard::OnLateFrame() {
    if (Transform* c = cam.Get()) transform()->SetForward(c->forward());
}

void Billboard::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("specifyCamera", specifyCamera);
    v("overrideCamera", overrideCamera);
}

// ---- 4. HoverAbove ----------------------------------------------------------------------

void HoverAbove::OnStart() {
    // A world-space offset: standing at height 3 over a target at height 1 gives 2 upwards. It
    // does not turn with the target.
    if (Transform* target = hoverTransform.Get()) positionOffset = transform()->position() - target->position();
    orientation = transform()->rotation();
}

void HoverAbove::OnLateFrame() {
    Transform* target = hoverTransform.Get();
    if (!target) return;
    transform()->SetPosition(target->position() + positionOffset);
    // World rotation is written back each late frame, so a turning parent does not turn this
    // object.
    if (keepOrientation) transform()->SetRotation(orientation);
}

void HoverAbove::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    // The offset and orientation are not listed, because OnStart measures them.
    v("hoverTransform", hoverTransform);
    v("keepOrientation", keepOrientation);
}

// ---- 5. BobObj --------------------------------------------------------------------------

void BobObj::OnStart() { initialPosition = transform()->position(); }

void BobObj::OnFrame() {
    timer += engine::Time::deltaTime();
    // A period of zero length would divide by zero; such an object rests at its base.
    const float phase = duration > 0.0f ? frequency * 2.0f * std::numbers::pi_v<float> * timer / duration : 0.0f;
    Vector3 local = transform()->localPosition();
    // With the defaults the object is 1 above its base after 0.5 s and 1 below after 1.5 s. Only y
    // is replaced, leaving local x and z to other movers.
    local.y = initialPosition.y + amplitude * std::sin(phase);
    transform()->SetLocalPosition(local);
}

void BobObj::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("amplitude", amplitude);
    v("frequency", frequency);
    v("duration", duration);
}

// ---- 6. BTCarrowLookDown ----------------------------------------------------------------

void BTCarrowLookDown::OnFrame() {
    Transform* observed = x.Get();
    if (!observed) return;
    y = observed->up();
    // An upright object gives 0 degrees; one tilted 30 degrees towards positive z has y.z = 0.5
    // and gives -50. The local x and y angles are reset to zero each frame.
    transform()->SetLocalRotation(engine::Quaternion::Euler(0.0f, 0.0f, -100.0f * y.z));
}

void BTCarrowLookDown::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("x", x);
}
