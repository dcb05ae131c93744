/*
 * Walks the player through three upgrade purchases in the menu. The game's reset event leads to
 * CheckFirstTimeInMenu, which opens step 0; each upgrade's level event then leads to
 * OnUpgradeBought, which opens the next step or ends the walkthrough and saves that. showingFTUE
 * gates those purchase events, so upgrades bought at other times have no effect here. The rest of
 * the game asks about the overlay through a hook that lives as long as this instance.
 */
#include "game/screens/UIUpgradeFTUE.h"

#include <cmath>

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/TouchFilter.h"
#include "framework/data/Currency.h"
#include "framework/data/Upgrade.h"
#include "framework/persistence/Database.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/screens/UIMainScreen.h"

ENGINE_REGISTER(UIUpgradeFTUE, engine::Component);

namespace {

// Scene references may be left unassigned; those are skipped.
void SetActive(const engine::Ref<engine::SceneObject>& object, bool on) {
    if (object) object->SetActive(on);
}

}  // namespace

void UIUpgradeFTUE::FTUE::Fields(engine::FieldVisitor& v) {
    v("area", area);
    v("hand", hand);
}

// A failed read and any value but 1 both count as not shown.
bool UIUpgradeFTUE::hasBeenShown() {
    auto read = Tavik::Core::Database::TryRead<int>("ftue", "upgrades", "0");
    return read && read.value() == 1;
}

void UIUpgradeFTUE::SetHasBeenShown(bool value) { Tavik::Core::Database::Write<int>("ftue", "upgrades", value ? 1 : 0); }

// The assigned panel wins over the main menu's zone. The result is null when there is no main menu
// either, so callers test it.
engine::SceneObject* UIUpgradeFTUE::UpgradePanel() const {
    if (upgradePanel) return upgradePanel.Get();
    UIMainScreen* menu = UIMainScreen::instance.Get();
    return menu ? menu->upgradeButtonsBufferZone.Get() : nullptr;
}

void UIUpgradeFTUE::OnCreate() {
    // Once the walkthrough is done the buttons are switched on right away; before that,
    // CheckFirstTimeInMenu does it when the walkthrough starts.
    if (hasBeenShown())
        if (engine::SceneObject* upgrades = UpgradePanel()) upgrades->SetActive(true);
    instance = this;
    // Inactive children are searched too, because the overlay may be hidden in the scene.
    unmaskRaycast = GetComponentInChildren<engine::TouchFilter>(/*includeInactive=*/true);
    HideFTUE();
    GameEvents::onReset.Add(this, [this] { CheckFirstTimeInMenu(); });
    engine::Ref<UIUpgradeFTUE> self(this);
    // The Ref makes the hook answer false, not touch a dead component, if it is called after
    // destruction.
    GameEvents::hooks.isUpgradeFTUEPanelActive = [self] {
        return self && self->panel && self->panel->activeInHierarchy();
    };
}

void UIUpgradeFTUE::OnStart() {
    GameManager* manager = GameManager::instance();
    if (!manager) return;
    // This order defines the step numbers: 0 speed, 1 time, 2 size. The entries of ftues must
    // follow it.
    const engine::Ref<Upgrade>* upgrades[] = {&manager->speedUpgrade, &manager->timeUpgrade, &manager->sizeUpgrade};
    for (int step = 0; step < 3; ++step)
        if (Upgrade* upgrade = upgrades[step]->Get()) upgrade->onLevelChanged.Add(this, [this, step] { OnUpgradeBought(step); });
}

void UIUpgradeFTUE::OnDestroyed() {
    // Only the current instance clears the hook, so an older one destroyed late does not remove
    // its successor's.
    if (instance.Get() == this) {
        instance = nullptr;
        GameEvents::hooks.isUpgradeFTUEPanelActive = nullptr;
    }
}

void UIUpgradeFTUE::OnUpgradeBought(int step) {
    if (!showingFTUE) return;
    // The next step follows from what was bought, not from currentStep: buying time (1) opens step
    // 2 even while step 0 is up.
    if (step < 2) {
        ShowFTUE(step + 1);
        return;
    }
    HideFTUE();
    SetHasBeenShown(true);
}

void UIUpgradeFTUE::CheckFirstTimeInMenu() {
    Level* level = LevelDatabase::currentLevel();
    if (!level || level->levelIndex() != 1 || hasBeenShown()) return;
    GameManager* manager = GameManager::instance();
    double price = 0.0;
    if (manager)
        for (const engine::Ref<Upgrade>* upgrade : {&manager->speedUpgrade, &manager->timeUpgrade, &manager->sizeUpgrade})
            if (upgrade->Get()) price += (*upgrade)->GetCost();
    // Rounded up so the amount covers fractional costs: 10.5 + 20 + 30 = 60.5 raises 40 to 61,
    // while 100 stays as it is.
    if (CurrencyQuantity* money = Currency::playerMoney(); money && money->amount() < price) money->Set(std::ceil(price));
    if (engine::SceneObject* upgrades = UpgradePanel()) upgrades->SetActive(true);
    ShowFTUE(0);
}

void UIUpgradeFTUE::ShowFTUE(int index) {
    showingFTUE = true;
    currentStep = index;
    SetActive(panel, true);
    for (std::size_t i = 0; i < ftues.size(); ++i) {
        const bool shown = static_cast<int>(i) == index;
        SetActive(ftues[i].area, shown);
        SetActive(ftues[i].hand, shown);
        // The touch opening moves together with the visible step.
        if (shown && unmaskRaycast) unmaskRaycast->target = ftues[i].area;
    }
}

void UIUpgradeFTUE::HideFTUE() {
    showingFTUE = false;
    currentStep = -1;
    SetActive(panel, false);
    for (FTUE& step : ftues) {
        SetActive(step.area, false);
        SetActive(step.hand, false);
    }
}

void UIUpgradeFTUE::Fields(engine::FieldVisitor& v) {
    v("panel", panel);
    v("upgradePanel", upgradePanel);
    v("ftues", ftues);
}
