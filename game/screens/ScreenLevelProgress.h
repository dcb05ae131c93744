#pragma once
// The level-select view: ScreenLevelProgress switches on a separate 3D world in which the
// camera (LevelSelectionCamScroll) is dragged along a row of themed worlds, one per food type,
// and snaps to the nearest. Locked worlds show a locked stall and the level at which they
// open. While the world is on, a round cannot start.
//
// Sections:
//   1. ScreenLevelProgress
//   2. LevelSelectionCamScroll
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "framework/ui/UIBaseScreen.h"
#include "game/content/Level.h"

namespace engine {
class Canvas;
class SceneObject;
class Sprite;
class UIText;
}  // namespace engine

// ---- 1. ScreenLevelProgress ---------------------------------------------------------------

class ScreenLevelProgress : public UIBaseScreen {
public:
    static constexpr const char* kNotificationKey = "Progress.NotificationActive";

    static inline engine::Ref<ScreenLevelProgress> instance;

    engine::Ref<engine::SceneObject> levelSelectScene;
    engine::Ref<engine::Canvas> timerHUD;
    engine::Ref<engine::SceneObject> newNotifcation;

    static bool notificationActive();
    static void SetNotificationActive(bool on);

    void OnCreate() override;
    void OnDestroyed() override;
    void OnClickShowLevels();
    void Close();
    bool IsProgressionScreenActive() const;

    void Fields(engine::FieldVisitor& v) override;
};

// ---- 2. LevelSelectionCamScroll -----------------------------------------------------------

class LevelSelectionCamScroll : public engine::Component {
public:
    struct LockedStallSetup {
        engine::Ref<engine::SceneObject> unlockedStall;
        engine::Ref<engine::SceneObject> lockedStall;
        void Fields(engine::FieldVisitor& v);
    };
    struct WorldMarker {
        std::string WorldName;
        std::shared_ptr<engine::Sprite> primaryIcon;
        FoodType foodType = FoodType::BURGER;
        float zPos = 0.0f;
        int startLevelIndex = 0;
        LockedStallSetup stall;
        void Fields(engine::FieldVisitor& v);
    };

    static constexpr float kCameraX = 101.48f;
    static constexpr float kCameraY = -33.76f;

    float scrollSpeed = 20000.0f;
    float snapSpeed = 10.0f;
    float minScrollZ = -31.0f;
    float maxScrollZ = 41.56f;
    std::string worldNameCanvasTag;
    engine::Ref<engine::SceneObject> iconParent;
    engine::Ref<engine::SceneObject> lockedUI;
    engine::Ref<engine::SceneObject> unlockedUI;
    engine::Ref<engine::UIText> unlockAtText;
    engine::Ref<engine::UIText> worldNameText;
    engine::Color lockedColour = engine::Color(0.5f, 0.5f, 0.5f, 1.0f);
    std::vector<WorldMarker> cameraMakers;

    WorldMarker targetMarker;
    bool isDragging = false;
    engine::Vector3 dragStartPosition;
    bool isPositionSet = false;

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;
    void SetCameraZ(float z);
    void SetShaded();
    void SetLockedStallUI(bool isLocked);
    void SetWorldNameText(const std::string& worldName);
    WorldMarker FindNearestMarker() const;

    void Fields(engine::FieldVisitor& v) override;

private:
    float ViewportX(engine::Vector3 screen) const;
};
