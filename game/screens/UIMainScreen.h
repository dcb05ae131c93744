#pragma once
// UIMainScreen: the menu between rounds. There is no start button: the first press of the
// joystick outside the interface starts the round. On a player's first attempt at the first
// level, and on every level from the fourth on, the upgrades stay hidden until the level has
// been failed once; the skin shop and level map buttons follow the same attempts.
//
// The round-start event ("OnLevelStart") is sent only when the press really started the
// round, not on every frame while a start is refused (the level map or a tutorial is up).
//
// The three upgrade buttons are bound to the game manager's speed, time and size upgrades
// when the screen starts; a button pays with the player's money, or, when the player is short
// of it, may offer a rewarded video that buys the level.
//
// Main thread only.

#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"
#include "framework/ui/UIBaseScreen.h"

class UIPurchaseableButton;

class UIMainScreen : public UIBaseScreen {
public:
    // The purchase buttons of the game manager's three upgrades, bound at start.
    engine::Ref<UIPurchaseableButton> speedUpgrade;
    engine::Ref<UIPurchaseableButton> timeUpgrade;
    engine::Ref<UIPurchaseableButton> sizeUpgrade;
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
