#pragma once
// UIUpgradeFTUE: the upgrade walkthrough on the second level. In the menu of the level at
// index 1, until the walkthrough is done, it makes sure the player can pay one speed, one time
// and one size upgrade (topping the money up to exactly their sum), and points at the three
// upgrade buttons in turn. Its overlay's touch filter lets touches through only inside the
// current step's area, and the round cannot start while the overlay is up. Buying the speed
// upgrade moves on to the time step, the time upgrade to the size step, and the size upgrade
// (at any step) finishes the walkthrough, saved in "ftue"/"upgrades".
//
// Until it is done the walkthrough starts again at every menu of that level, and each start
// tops the money up again when it is short: the player is meant to be able to finish it.
//
// Main thread only.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
class TouchFilter;
}  // namespace engine

class UIUpgradeFTUE : public engine::Component {
public:
    struct FTUE {
        engine::Ref<engine::SceneObject> area;
        engine::Ref<engine::SceneObject> hand;
        void Fields(engine::FieldVisitor& v);
    };

    static inline engine::Ref<UIUpgradeFTUE> instance;

    // The walkthrough overlay.
    engine::Ref<engine::SceneObject> panel;
    // The menu's upgrade buttons; none: the menu's own (its upgrade buttons' zone).
    engine::Ref<engine::SceneObject> upgradePanel;
    std::vector<FTUE> ftues;
    bool showingFTUE = false;
    // The overlay's touch filter, found among the children at creation.
    engine::Ref<engine::TouchFilter> unmaskRaycast;
    // The step shown, -1 while hidden.
    int currentStep = -1;

    static bool hasBeenShown();
    static void SetHasBeenShown(bool value);

    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;
    void CheckFirstTimeInMenu();
    void ShowFTUE(int index);
    void HideFTUE();

    void Fields(engine::FieldVisitor& v) override;

private:
    engine::SceneObject* UpgradePanel() const;
    void OnUpgradeBought(int step);
};
