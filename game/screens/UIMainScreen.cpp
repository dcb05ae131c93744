/*
 * Drives the menu from three directions. Game events show it on reset and hide it when play
 * begins, a change in the player's money feeds the upgrade tip, and a per-frame poll in the MENU
 * state sets which buttons are visible and turns joystick activity into a round start. Visibility
 * is recomputed from the current level's attempts and index on each such frame, so values set
 * elsewhere last only until the next one.
 */
#include "game/screens/UIMainScreen.h"

#include "engine/animation/Animator.h"
#include "engine/log/Debug.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "framework/runtime/SimpleTimer.h"
#include "framework/ui/UIPurchaseableButton.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/content/Level.h"
#include "game/play/SimpleUIJoystick.h"
#include "services/AnalyticsManager.h"

using TavikAnalytics::SlabwellAnalyticsManager;

ENGINE_REGISTER(UIMainScreen, UIBaseScreen);

namespace {

// Skips references left unassigned, so a scene may omit any of these objects. Inside the class it
// must be called as ::Show, because the member Show() hides this name.
void Show(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

void UIMainScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
    GameEvents::onReset.Add(this, [this] { Show(); });
    GameEvents::onEnterGameplay.Add(this, [this] { Hide(); });
}

void UIMainScreen::OnStart() {
    if (CurrencyQuantity* money = Currency::playerMoney()) money->onChanged.Add(this, [this] { RefreshUpgradeTip(); });
    if (GameManager* manager = GameManager::instance()) {
        if (speedUpgrade) speedUpgrade->SetPurchasableItem(manager->speedUpgrade.Get());
        if (timeUpgrade) timeUpgrade->SetPurchasableItem(manager->timeUpgrade.Get());
        if (sizeUpgrade) sizeUpgrade->SetPurchasableItem(manager->sizeUpgrade.Get());
    }
    RefreshUpgradeTip();
    // A starting state only: OnFrame overwrites all of these as soon as it runs in the MENU state.
    for (const auto* object : {&speed, &time, &size, &upgradeButtonsBufferZone}) ::Show(*object, true);
    ::Show(tapToStartText, false);
    ::Show(skinShopButton, true);
    ::Show(levelProgressMapButton, true);
}

void UIMainScreen::Show() {
    UIBaseScreen::Show();
    // Hide lowers the same three flags; a name present in only one of the two lists would leave
    // its flag stuck.
    for (const char* booster : {"magnet", "hole", "income"}) SetAnimLayer(booster, true);
    ::Show(levelProgressMapButton, true);
    engine::Debug::Log("showing buttons");
    RefreshUpgradeTip();
    EnableButtons(true);
    // Enabling every button also wakes the purchase buttons; each then decides again whether
    // the player can pay, so one that cannot be bought does not look tappable.
    for (const auto* button : {&speedUpgrade, &timeUpgrade, &sizeUpgrade}) {
        if (*button) (*button)->Refresh();
    }
}

void UIMainScreen::Hide() {
    UIBaseScreen::Hide();
    for (const char* booster : {"magnet", "hole", "income"}) SetAnimLayer(booster, false);
    EnableButtons(false);
}

void UIMainScreen::RefreshUpgradeTip() {
    engine::Ref<UIMainScreen> self(this);
    // The check is handed to a zero-delay timer, so it holds a Ref and tests it when it runs
    // instead of relying on the screen still being there.
    Tavik::Core::SimpleTimer::Create(0.0f, [self] {
        if (!self || !self->buyUpgradesTip) return;
        GameManager* manager = GameManager::instance();
        CurrencyQuantity* money = Currency::playerMoney();
        bool affordable = false;
        if (manager && money) {
            // One affordable upgrade is enough to light the tip. Without a manager or a money
            // record the tip is hidden.
            for (Upgrade* upgrade : {manager->speedUpgrade.Get(), manager->sizeUpgrade.Get(), manager->timeUpgrade.Get()}) {
                if (upgrade && money->CanAfford(upgrade->GetCost())) {
                    affordable = true;
                    break;
                }
            }
        }
        self->buyUpgradesTip->SetActive(affordable);
    });
}

void UIMainScreen::SetAnimLayer(std::string_view animation, bool on) {
    if (anim) anim->SetBool(animation, on);
}

void UIMainScreen::OnFrame() {
    // Outside the menu nothing is touched, so the objects keep the visibility they last had.
    if (GameEvents::state != GameEvents::State::MENU) return;
    Level* level = GameManager::currentLevel();
    const int a = level ? level->numAttempts() : 0;
    const int i = level ? level->levelIndex() : 0;
    // With no attempts, index 1 or 2 shows the upgrades while 0 and 3 show the tap text instead.
    // One attempt shows them at any index. A missing level counts as index 0 with no attempts.
    const bool upgrades = a != 0 || (i <= 2 && i != 0);
    for (const auto* object : {&speed, &time, &size, &upgradeButtonsBufferZone}) ::Show(*object, upgrades);
    ::Show(tapToStartText, !upgrades);
    // This threshold differs from the one above: with no attempts, index 4 shows the shop and map
    // buttons but no upgrades, and index 1 the reverse.
    const bool more = a != 0 || i > 3;
    ::Show(skinShopButton, more);
    ::Show(levelProgressMapButton, more);
    SimpleUIJoystick* joystick = SimpleUIJoystick::instance();
    if (joystick && joystick->isActive()) {
        // While a start is refused the state stays MENU, so the next frame with an active joystick
        // tries again.
        GameEvents::EnterGameplay();
        if (GameEvents::state == GameEvents::State::PLAYING) SlabwellAnalyticsManager::OnLevelStart();
    }
}

void UIMainScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("speedUpgrade", speedUpgrade);
    v("timeUpgrade", timeUpgrade);
    v("sizeUpgrade", sizeUpgrade);
    v("speed", speed);
    v("time", time);
    v("size", size);
    v("tapToStartText", tapToStartText);
    v("upgradeButtonsBufferZone", upgradeButtonsBufferZone);
    v("skinShopButton", skinShopButton);
    v("levelProgressMapButton", levelProgressMapButton);
    v("buyUpgradesTip", buyUpgradesTip);
}
