#pragma once
// UIMainScreen: the menu between rounds. There is no start button: the first press of the
// joystick outside the interface starts the round. On a player's first attempt at the first
// level, and on every level from the fourth on, the upgrades stay hidden until the level has
// been failed once; the skin shop and level map buttons follow the same attempts.
//
// The round-start event ("OnLevelStart") is sent only when the press really started the
// round, not on every frame while a start is refused (the level map or a tutorial is up).
//
// Main thread only.

#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"
#include "framework/ui/UIBaseScreen.h"

class UIMainScreen : public UIBaseScreen {
public:
    engine::Ref<engine::SceneObject> speed;
    engine::Ref<engine::SceneObject> time;
    engine::Ref<engine::SceneObject> size;
    engine::Ref<engine::SceneObject> tapToStartText;
    engine::Ref<engine::SceneObject> upgradeButtonsBufferZone;
    engine::Ref<engine::SceneObject> skinShopButton;
    engine::Ref<engine::SceneObject> levelProgressMapButton;
    engine::Ref<engine::SceneObject> buyUpgradesTip;

    static inline engine::Ref<UIMainScreen> instance;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void Show() override;
    void Hide() override;
    void RefreshUpgradeTip();
    void SetAnimLayer(std::string_view animation, bool on);

    void Fields(engine::FieldVisitor& v) override;
};
