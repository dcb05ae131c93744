/*
 * Switches between groups of scene objects by id, with lastLoadedScene linking one switch to the
 * next. SetScene finds the entry, sets which roots are active, may glide the camera, swaps
 * screens, then announces the id and runs the callback. GlideCamera comes after the activation
 * because it searches active objects only. Roots and screens are weak handles, so a destroyed one
 * is skipped.
 */
#include "framework/scene/SimpleSceneManager.h"

#include <string>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/runtime/SimpleAnimation.h"
#include "framework/ui/UIBaseScreen.h"

ENGINE_REGISTER(SimpleSceneManager, engine::Component);

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

// The bounds check also covers a list that shrank since the last switch: index 2 with two entries
// left gives null, as does the initial -1.
const SimpleSceneManager::Scene* SimpleSceneManager::lastLoaded() const {
    if (lastLoadedScene < 0 || lastLoadedScene >= static_cast<int>(scenes.size())) return nullptr;
    return &scenes[static_cast<std::size_t>(lastLoadedScene)];
}

void SimpleSceneManager::OnStart() {
    if (useInitialScene) SetScene(initialSceneID);
}

// Screens and lastLoadedScene stay as they are, so the next SetScene still treats the last loaded
// entry as the previous one.
void SimpleSceneManager::HideAllScenes() {
    for (const Scene& s : scenes)
        if (engine::SceneObject* o = s.scene.Get()) o->SetActive(false);
}

void SimpleSceneManager::SetScene(const std::string& id, std::function<void()> callback) {
    int targetIndex = -1;
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].id == id) {
            targetIndex = static_cast<int>(i);
            break;
        }
    if (targetIndex < 0) {
        engine::Debug::LogError("SimpleSceneManager: no scene with id \"" + id + "\"");
        return;
    }
    // Copies: a screen or a listener below may edit the list.
    const Scene target = scenes[static_cast<std::size_t>(targetIndex)];
    const Scene* previousEntry = lastLoaded();
    const bool hadPrevious = previousEntry != nullptr;
    const Scene previous = hadPrevious ? *previousEntry : Scene{};

    // Matching is by id, not index: entries sharing the id all get their roots activated, while
    // screen and camera come from the first of them.
    for (const Scene& s : scenes)
        if (engine::SceneObject* o = s.scene.Get()) o->SetActive(s.id == id);

    if (useCameraTransitions && hadPrevious) GlideCamera(previous, target);
    if (UIBaseScreen* screen = previous.uiScreen.Get()) screen->Hide();
    // Show follows Hide, so a screen that both entries share, as when the same scene is loaded
    // again, ends with Show.
    if (UIBaseScreen* screen = target.uiScreen.Get()) screen->Show();
    onLoadScene(id);
    if (callback) callback();
    // Until this line, lastLoaded() still answers from the previous index for listeners and the
    // callback.
    lastLoadedScene = targetIndex;
}

void SimpleSceneManager::GlideCamera(const Scene& previous, const Scene& target) {
    // Only cameras on active objects count; the previous scene was just deactivated, so its
    // camera is found only when the target is that same scene.
    engine::SceneObject* previousRoot = previous.scene.Get();
    engine::SceneObject* targetRoot = target.scene.Get();
    engine::Camera* oldCamera = previousRoot ? previousRoot->GetComponentInChildren<engine::Camera>(false) : nullptr;
    engine::Camera* newCamera = targetRoot ? targetRoot->GetComponentInChildren<engine::Camera>(false) : nullptr;
    if (!oldCamera || !newCamera) return;

    Transform* from = oldCamera->transform();
    Transform* to = newCamera->transform();
    // Read before the camera moves to its start pose; read afterwards, the goal would equal the
    // start.
    const Vector3 goalPosition = to->position();
    const Quaternion goalRotation = to->rotation();
    to->SetPositionAndRotation(from->position(), from->rotation());

    const std::string tag = GlideTag();
    Tavik::Core::SimpleAnimation::CancelAnimations(tag);
    engine::Ref<Transform> fromRef(from);
    engine::Ref<Transform> toRef(to);
    Tavik::Core::SimpleAnimation::Animate(
        kCameraGlideSeconds, 0.0f, Tavik::Core::SimpleAnimation::TimeStep::LINEAR,
        [fromRef, toRef, goalPosition, goalRotation](float t) {
            // Either camera may be destroyed during the glide; the step then does nothing.
            Transform* f = fromRef.Get();
            Transform* m = toRef.Get();
            if (!f || !m) return;
            m->SetPosition(Vector3::Lerp(f->position(), goalPosition, engine::Mathf::Clamp01(t)));
            m->SetRotation(Quaternion::Slerp(f->rotation(), goalRotation, t));
        },
        nullptr, tag);
}

// The instance id keeps the tags apart, so one manager's cancel does not stop another's glide.
std::string SimpleSceneManager::GlideTag() const {
    return "SimpleSceneManager.glide." + std::to_string(GetInstanceID());
}

void SimpleSceneManager::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("useInitialScene", useInitialScene);
    v("useCameraTransitions", useCameraTransitions);
    v("initialSceneID", initialSceneID);
    v("scenes", scenes);
}
