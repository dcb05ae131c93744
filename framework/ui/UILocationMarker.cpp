/*
 * Places UI markers over world targets and makes new ones from a template. Each frame a marker
 * writes the player's distance, projects a point above its target to the screen, clamps that point
 * inside the borders and shows the edge indicator if it ended up on a border. UILocationMarkers
 * clones its template and passes the target and looks to the clone through Refresh, after which
 * the clone updates itself.
 */
#include "framework/ui/UILocationMarker.h"

#include <algorithm>
#include <utility>

#include "engine/math/Mathf.h"
#include "engine/render/Screen.h"
#include "engine/scene/Objects.h"
#include "engine/text/NumberText.h"
#include "engine/types/Types.h"
#include "framework/scene/CameraUtility.h"
// The local player lives in the character layer above; only its static and its position are
// read here.
#include "world/characters/BasePlayerCharacter.h"

ENGINE_REGISTER(UILocationMarker, engine::Component);
ENGINE_REGISTER(UILocationMarkers, engine::Component);

// ---- UILocationMarker -------------------------------------------------------------------

void UILocationMarker::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("target", target);
    v("baseIcon", baseIcon);
    v("distanceMessage", distanceMessage);
    v("message", message);
    v("distance", distance);
    v("icon", icon);
    v("background", background);
    v("heightOffset", heightOffset);
    v("borderSize", borderSize);
    v("cam", cam);
}

// Replaces any camera set through the fields.
void UILocationMarker::OnStart() { cam = CameraUtility::mainCamera(); }

void UILocationMarker::OnFrame() {
    Tavik::Core::BasePlayerCharacter* player = Tavik::Core::BasePlayerCharacter::localPlayer.Get();
    engine::Transform* followed = target.Get();
    // Without a player or target the marker keeps its last position and texts.
    if (!player || !followed) return;

    const engine::Vector3 targetPosition = followed->position();
    const float d = engine::Vector3::Distance(player->transform()->position(), targetPosition);
    if (engine::UIText* text = distance.Get()) {
        // Adding 0 turns a rounded -0 into 0.
        text->text = engine::ToString(engine::Mathf::Round(static_cast<double>(d)) + 0.0) + "m";
    }
    if (engine::SceneObject* far = distanceMessage.Get()) far->SetActive(d > 8.0f);

    engine::Camera* camera = cam.Get();
    // The distance parts above need no camera, so they are updated even when there is none.
    if (!camera) return;
    // The offset is added in world space, before projection, so with a perspective camera the
    // marker's lift on screen shrinks as the target gets farther away.
    const engine::Vector3 p = camera->WorldToScreenPoint(targetPosition + engine::Vector3::up() * heightOffset);
    const float width = static_cast<float>(engine::Screen::width());
    const float height = static_cast<float>(engine::Screen::height());
    // max before min, so a screen narrower than two borders still gives a defined point.
    const float x = std::min(std::max(p.x, borderSize), width - borderSize);
    const float y = std::min(std::max(p.y, borderSize), height - borderSize);
    transform()->SetPosition(engine::Vector3(x, y, p.z));

    // The comparisons are strict because a clamped point lies exactly on the limit: 1888 is not
    // below 1888, so the indicator appears.
    const bool inside = x > borderSize && x < width - borderSize && y > borderSize && y < height - borderSize;
    if (engine::SceneObject* edge = baseIcon.Get()) edge->SetActive(!inside);
}

// The target and message are replaced on every call, while a null icon or an absent colour keeps
// the current one. A null target stops the marker from following anything.
void UILocationMarker::Refresh(engine::Transform* newTarget, const std::string& newMessage,
                               std::shared_ptr<engine::Sprite> newIcon, std::optional<engine::Color> backgroundColor) {
    target = newTarget;
    if (engine::UIText* text = message.Get()) text->text = newMessage;
    if (newIcon) {
        if (engine::UIImage* image = icon.Get()) image->sprite = std::move(newIcon);
    }
    if (backgroundColor) {
        if (engine::UIImage* image = background.Get()) image->color = *backgroundColor;
    }
}

// ---- UILocationMarkers ------------------------------------------------------------------

void UILocationMarkers::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("templateMarker", templateMarker);
}

void UILocationMarkers::OnCreate() {
    // The newest manager to be created takes over the shared instance.
    instance = this;
    if (UILocationMarker* marker = templateMarker.Get()) marker->sceneObject()->SetActive(false);
}

UILocationMarker* UILocationMarkers::AddMarker(engine::Transform* markerTarget, const std::string& markerMessage,
                                               std::shared_ptr<engine::Sprite> markerIcon,
                                               std::optional<engine::Color> backgroundColor) {
    UILocationMarker* original = templateMarker.Get();
    if (!original) return nullptr;
    engine::SceneObject* copy = engine::Instantiate(original->sceneObject(), transform(), false);
    if (!copy) return nullptr;
    copy->transform()->SetLocalScale(engine::Vector3::one());
    // The template was deactivated in OnCreate, so its copy has to be switched on here.
    copy->SetActive(true);
    UILocationMarker* marker = copy->GetComponent<UILocationMarker>();
    if (marker) marker->Refresh(markerTarget, markerMessage, std::move(markerIcon), backgroundColor);
    return marker;
}
