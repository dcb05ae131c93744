/*
 * Runs the level selection view in two parts. ScreenLevelProgress swaps the other screens for the
 * selection scene and back, and keeps a stored flag for its notification badge.
 * LevelSelectionCamScroll moves a camera along z between world markers: dragging scrolls it, and
 * letting go picks the nearest marker as targetMarker, which then drives the snapping, icons, name
 * and lock display.
 */
#include "game/screens/ScreenLevelProgress.h"

#include <cmath>

#include "engine/animation/Methods.h"
#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/core/GameEvents.h"
#include "game/content/LevelDatabase.h"
#include "game/screens/UIBoosterScreen.h"
#include "game/screens/UIHudScreen.h"
#include "game/screens/UIMainScreen.h"
#include "game/screens/UINewStickerNotification.h"

ENGINE_REGISTER(ScreenLevelProgress, UIBaseScreen);
ENGINE_REGISTER(LevelSelectionCamScroll, engine::Component);
ENGINE_METHOD(ScreenLevelProgress, OnClickShowLevels);
ENGINE_METHOD(ScreenLevelProgress, Close);

namespace {

void SetActive(const engine::Ref<engine::SceneObject>& object, bool on) {
    if (object) object->SetActive(on);
}

// With no current level the index is 0, so progress reads as the very beginning.
int CurrentLevelIndex() {
    Level* level = LevelDatabase::currentLevel();
    return level ? level->levelIndex() : 0;
}

}  // namespace

// ---- 1. ScreenLevelProgress ---------------------------------------------------------------

bool ScreenLevelProgress::notificationActive() {
    engine::PreferenceStore& store = engine::PreferenceStore::Current();
    // A first run has no key yet; writing 1 makes the badge start out lit.
    if (!store.HasKey(kNotificationKey)) store.SetInt(kNotificationKey, 1);
    return store.GetInt(kNotificationKey, 1) == 1;
}

void ScreenLevelProgress::SetNotificationActive(bool on) {
    engine::PreferenceStore::Current().SetInt(kNotificationKey, on ? 1 : 0);
}

void ScreenLevelProgress::OnCreate() {
    UIBaseScreen::OnCreate();
    instance = this;
    SetActive(levelSelectScene, false);
    SetActive(newNotifcation, notificationActive());
    UINewStickerNotification::OnProgressScreenUpdate.Add(this, [this] {
        // Stores the flag as well as lighting the badge, so the notice survives a restart until
        // the player opens the screen.
        SetNotificationActive(true);
        SetActive(newNotifcation, true);
    });
    engine::Ref<ScreenLevelProgress> self(this);
    // The hook lives outside this object, so it holds a Ref and answers false once the screen is
    // gone.
    GameEvents::hooks.isProgressionScreenActive = [self] { return self && self->IsProgressionScreenActive(); };
}

void ScreenLevelProgress::OnDestroyed() { GameEvents::hooks.isProgressionScreenActive = nullptr; }

// The scene's own active state is the only record of being open, so OnClickShowLevels and Close
// must both switch it.
bool ScreenLevelProgress::IsProgressionScreenActive() const { return levelSelectScene && levelSelectScene->activeSelf(); }

void ScreenLevelProgress::OnClickShowLevels() {
    if (UIHudScreen* hud = UIHudScreen::instance.Get()) hud->HideInstant();
    if (UIMainScreen* menu = UIMainScreen::instance.Get()) menu->HideInstant();
    if (UIBoosterScreen* boosters = UIBoosterScreen::instance.Get()) boosters->HideInstant();
    // Opening the screen counts as seeing the news, so both the stored flag and the badge are
    // cleared.
    SetNotificationActive(false);
    SetActive(newNotifcation, false);
    SetActive(levelSelectScene, true);
    if (timerHUD) timerHUD->SetEnabled(false);
    Show();
}

// Undoes OnClickShowLevels: the three screens and the timer return, while the badge stays off
// until the next sticker update.
void ScreenLevelProgress::Close() {
    if (UIHudScreen* hud = UIHudScreen::instance.Get()) hud->Show();
    if (UIBoosterScreen* boosters = UIBoosterScreen::instance.Get()) boosters->Show();
    if (UIMainScreen* menu = UIMainScreen::instance.Get()) menu->Show();
    SetActive(levelSelectScene, false);
    if (timerHUD) timerHUD->SetEnabled(true);
    HideInstant();
}

void ScreenLevelProgress::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("levelSelectScene", levelSelectScene);
    v("timerHUD", timerHUD);
    v("newNotifcation", newNotifcation);
}

// ---- 2. LevelSelectionCamScroll -----------------------------------------------------------

void LevelSelectionCamScroll::LockedStallSetup::Fields(engine::FieldVisitor& v) {
    v("unlockedStall", unlockedStall);
    v("lockedStall", lockedStall);
}

void LevelSelectionCamScroll::WorldMarker::Fields(engine::FieldVisitor& v) {
    v("WorldName", WorldName);
    v("primaryIcon", primaryIcon);
    v("foodType", foodType);
    v("zPos", zPos);
    v("startLevelIndex", startLevelIndex);
    v("stall", stall);
}

void LevelSelectionCamScroll::OnEnabled() {
    const int current = CurrentLevelIndex();
    for (WorldMarker& marker : cameraMakers) {
        // Refreshed on every enable, because the player may have advanced since the last visit. A
        // marker starting at index 10 is locked at index 9 and unlocked at 10.
        SetActive(marker.stall.lockedStall, current < marker.startLevelIndex);
        SetActive(marker.stall.unlockedStall, current >= marker.startLevelIndex);
    }
    // The camera is placed on the player's world only the first time; later visits resume where it
    // was left.
    if (isPositionSet) return;
    Level* level = LevelDatabase::currentLevel();
    // Starts from an empty marker, so if no marker matches the level's food type the camera goes
    // to the default zPos.
    targetMarker = WorldMarker{};
    for (const WorldMarker& marker : cameraMakers)
        if (level && marker.foodType == level->foodType) {
            targetMarker = marker;
            break;
        }
    transform()->SetLocalPosition({kCameraX, kCameraY, targetMarker.zPos});
    isPositionSet = true;
    SetShaded();
}

// A release that happens while disabled would go unseen, leaving the drag stuck on at the next
// enable.
void LevelSelectionCamScroll::OnDisabled() { isDragging = false; }

// Gives the horizontal position as a fraction of the view, so scrolling does not depend on the
// screen's resolution. Without a camera it divides by the screen width, or gives 0 when that is 0.
float LevelSelectionCamScroll::ViewportX(engine::Vector3 screen) const {
    if (engine::Camera* camera = sceneObject()->GetComponent<engine::Camera>()) return camera->ScreenToViewportPoint(screen).x;
    const float width = static_cast<float>(engine::Screen::width());
    return width > 0.0f ? screen.x / width : 0.0f;
}

void LevelSelectionCamScroll::OnFrame() {
    if (engine::Input::GetMouseButtonDown(0)) {
        isDragging = true;
        dragStartPosition = engine::Input::mousePosition();
    }
    if (engine::Input::GetMouseButtonUp(0)) {
        isDragging = false;
        // Chosen once on release; the easing below then pulls the camera to this marker from the
        // same frame on.
        targetMarker = FindNearestMarker();
        if (iconParent)
            for (engine::UIImage* image : iconParent->GetComponentsInChildren<engine::UIImage>(true))
                if (image->sceneObject() != iconParent.Get()) image->sprite = targetMarker.primaryIcon;
        SetShaded();
    }
    float z = transform()->localPosition().z;
    if (isDragging) {
        const engine::Vector3 pointer = engine::Input::mousePosition();
        // Dragging left raises z. With a scrollSpeed of 100 and a frame of 0.02 seconds, a move of
        // 0.1 of the view adds 0.2, before the limits apply.
        z = engine::Mathf::Clamp(z + engine::Time::deltaTime() * scrollSpeed * (ViewportX(dragStartPosition) - ViewportX(pointer)),
                                 minScrollZ, maxScrollZ);
        SetCameraZ(z);
        // Moving the origin every frame makes each step measure only the latest movement;
        // otherwise the camera would go on scrolling under a still finger.
        dragStartPosition = pointer;
    } else {
        // Covers a clamped fraction of the gap, so a slow frame reaches the marker without passing
        // it.
        z += (targetMarker.zPos - z) * engine::Mathf::Clamp01(snapSpeed * engine::Time::deltaTime());
        SetCameraZ(z);
    }
    SetWorldNameText(targetMarker.WorldName);
    // The name and icons are hidden during a drag, when targetMarker still describes the world
    // chosen before it.
    if (worldNameText) worldNameText->sceneObject()->SetActive(!isDragging);
    SetActive(iconParent, !isDragging);
}

// The strict comparison gives a tie to the earlier marker, and an empty list gives a default
// marker. At z 14, a marker at 10 beats one at 20, 4 against 6.
LevelSelectionCamScroll::WorldMarker LevelSelectionCamScroll::FindNearestMarker() const {
    const float z = transform()->localPosition().z;
    const WorldMarker* best = nullptr;
    for (const WorldMarker& marker : cameraMakers)
        if (!best || std::fabs(marker.zPos - z) < std::fabs(best->zPos - z)) best = &marker;
    return best ? *best : WorldMarker{};
}

// Both dragging and snapping pass through here, so -31 is a floor even when minScrollZ or a
// marker's zPos lies lower; x and y stay fixed.
void LevelSelectionCamScroll::SetCameraZ(float z) { transform()->SetLocalPosition({kCameraX, kCameraY, std::max(z, -31.0f)}); }

// Reads targetMarker, so it must run after a new one is chosen.
void LevelSelectionCamScroll::SetShaded() {
    const int current = CurrentLevelIndex();
    if (iconParent) {
        engine::Transform* parent = iconParent->transform();
        for (std::size_t i = 0; i < parent->childCount(); ++i) {
            engine::UIImage* image = parent->GetChild(i)->sceneObject()->GetComponent<engine::UIImage>();
            if (!image) continue;
            image->sprite = targetMarker.primaryIcon;
            // Child i stands for level startLevelIndex + i. With a start of 10 and a current index
            // of 12, children 0 and 1 are white and those from 2 on, the current level included,
            // take lockedColour. Children without an image still use up an index.
            image->color = targetMarker.startLevelIndex + static_cast<int>(i) >= current ? lockedColour : engine::Color::white();
        }
    }
    // The world as a whole is locked only while the player is below its first level.
    SetLockedStallUI(current < targetMarker.startLevelIndex);
}

void LevelSelectionCamScroll::SetLockedStallUI(bool isLocked) {
    SetActive(lockedUI, isLocked);
    SetActive(unlockedUI, !isLocked);
    if (isLocked && unlockAtText) unlockAtText->text = "unlocked at level " + std::to_string(targetMarker.startLevelIndex);
}

void LevelSelectionCamScroll::SetWorldNameText(const std::string& worldName) {
    if (worldNameText) worldNameText->text = worldName;
}

void LevelSelectionCamScroll::Fields(engine::FieldVisitor& v) {
    v("scrollSpeed", scrollSpeed);
    v("snapSpeed", snapSpeed);
    v("minScrollZ", minScrollZ);
    v("maxScrollZ", maxScrollZ);
    v("worldNameCanvasTag", worldNameCanvasTag);
    v("iconParent", iconParent);
    v("lockedUI", lockedUI);
    v("unlockedUI", unlockedUI);
    v("unlockAtText", unlockAtText);
    v("worldNameText", worldNameText);
    v("lockedColour", lockedColour);
    v("cameraMakers", cameraMakers);
}
