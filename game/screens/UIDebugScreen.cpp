/*
 * Gives each developer button a handler that first asks Allowed() and then changes shared game
 * state through LevelDatabase, GameEvents, GameManager or Currency. Nothing is kept here between
 * clicks: level, group, upgrades and money are looked up anew each time, and a missing one is
 * skipped. Level steps set the index first and then enter the reset.
 */
#include "game/screens/UIDebugScreen.h"

#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/UIText.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "framework/data/Upgrade.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObjectGroup.h"
#include "rewards/SatsTests.h"

ENGINE_REGISTER(UIDebugScreen, engine::Component);

ENGINE_METHOD(UIDebugScreen, OnClickCompleteLevel);
ENGINE_METHOD(UIDebugScreen, OnClickFailLevel);
ENGINE_METHOD(UIDebugScreen, OnClickNextLevel);
ENGINE_METHOD(UIDebugScreen, OnClickPreviousLevel);
ENGINE_METHOD(UIDebugScreen, ResetUpgrades);
ENGINE_METHOD(UIDebugScreen, ZeroPlayerMoney);
ENGINE_METHOD(UIDebugScreen, Give1MilDollars);

// The setting decides the visibility once, here; Allowed() reads it again at each click, so
// turning it off later still blocks the buttons.
void UIDebugScreen::OnCreate() {
    if (!SatsTests::debugButtonsEnabled) sceneObject()->SetActive(false);
}

bool UIDebugScreen::Allowed() {
    if (SatsTests::debugButtonsEnabled) return true;
    engine::Debug::LogWarning("UIDebugScreen: the developer panel is off");
    return false;
}

void UIDebugScreen::OnFrame() {
    engine::UIText* text = levelName.Get();
    Level* level = LevelDatabase::currentLevel();
    if (text && level && level->environment) text->text = level->environment->name;
}

void UIDebugScreen::OnClickCompleteLevel() {
    if (!Allowed()) return;
    // The round's objects are hidden before the win is announced; without a group the win still
    // goes ahead.
    if (GenericObjectGroup* group = GameManager::currentObjectGroup()) group->SetVisible(false);
    GameEvents::EnterLevelComplete(GameEvents::FinishState::WIN);
}

void UIDebugScreen::OnClickFailLevel() {
    if (Allowed()) GameEvents::EnterLevelComplete(GameEvents::FinishState::FAIL);
}

void UIDebugScreen::OnClickNextLevel() {
    if (!Allowed()) return;
    LevelDatabase::SetCurrentLevelIndex(LevelDatabase::currentLevelIndex() + 1);
    GameEvents::EnterReset(true);
}

void UIDebugScreen::OnClickPreviousLevel() {
    if (!Allowed()) return;
    const int index = LevelDatabase::currentLevelIndex();
    // At index 0 the index stays, but the reset below still runs, so the button restarts the first
    // level.
    if (index > 0) LevelDatabase::SetCurrentLevelIndex(index - 1);
    GameEvents::EnterReset(true);
}

void UIDebugScreen::ResetUpgrades() {
    if (!Allowed()) return;
    GameManager* manager = GameManager::instance();
    if (!manager) return;
    for (const engine::Ref<Upgrade>& upgrade : {manager->speedUpgrade, manager->timeUpgrade, manager->sizeUpgrade})
        if (upgrade) upgrade->ResetLevel(true);
}

void UIDebugScreen::ZeroPlayerMoney() {
    if (!Allowed()) return;
    if (CurrencyQuantity* money = Currency::playerMoney()) money->Set(0, true);
}

void UIDebugScreen::Give1MilDollars() {
    if (!Allowed()) return;
    // The amount replaces the balance and is not added to it: two clicks still leave 1000000.
    if (CurrencyQuantity* money = Currency::playerMoney()) money->Set(1000000, true);
}

void UIDebugScreen::Fields(engine::FieldVisitor& v) { v("levelName", levelName); }
