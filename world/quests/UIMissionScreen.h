#pragma once
// The missions' interface: the mission button with its mark (a mission waits to be
// completed), the mission screen, its list and the list's rows. Without a mission manager
// there is no mark and there are no rows.
//
// Sections:
//   1. UIMissionButton
//   2. UIMission (a row) and UIMissionList
//   3. UIMissionScreen

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"
#include "framework/runtime/SafeInstancedComponent.h"
#include "framework/ui/BaseUIList.h"
#include "framework/ui/UIBaseScreen.h"
#include "world/quests/MissionManager.h"

namespace engine {
class UIButton;
class UIImage;
class UIText;
}  // namespace engine

// ---- 1. UIMissionButton -----------------------------------------------------------------

class UIMissionButton : public Tavik::Core::SafeInstancedComponent<UIMissionButton> {
public:
    engine::Ref<engine::SceneObject> exclamationMark;

    void Fields(engine::FieldVisitor& v) override;
    void OnStart() override { CheckNotificationStatus(); }

    // The mark shown exactly while an active mission is ready.
    void CheckNotificationStatus();
    void SetNotificationActive(bool on);
};

// ---- 2. UIMission and UIMissionList -----------------------------------------------------

class UIMission : public Tavik::UI::BaseUIListItem<MissionManager::Mission> {
public:
    engine::Ref<engine::UIImage> icon;
    engine::Ref<engine::UIText> title;
    engine::Ref<engine::UIText> progress;
    engine::Ref<engine::UIText> targetProgress;
    engine::Ref<engine::SceneObject> completeBase;
    engine::Ref<engine::SceneObject> inProgressBase;
    engine::Ref<engine::UIText> rewardAmountComplete;
    engine::Ref<engine::UIText> rewardAmountInProgress;
    engine::Ref<engine::UIButton> completeButton;

    void Fields(engine::FieldVisitor& v) override;
    void Refresh() override;

private:
    // The complete button: off while it works; on again after a completion, which also
    // activates the next missions and rebuilds the list. A refused completion leaves it off.
    void OnClickComplete();
};

class UIMissionList : public Tavik::UI::BaseUIList<UIMission, MissionManager::Mission> {
public:
    void BuildList() override;
};

// ---- 3. UIMissionScreen -----------------------------------------------------------------

class UIMissionScreen : public UIBaseScreen {
public:
    static inline engine::Ref<UIMissionScreen> instance;

    engine::Ref<UIMissionList> list;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    // Hides the button's mark, tops the active missions up and lists them.
    void Show() override;
    // Sets the button's mark again from the missions.
    void Hide() override;

    using UIBaseScreen::Hide;
    using UIBaseScreen::Show;
};
