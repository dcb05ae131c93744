/*
 * Binds one upgrade to a set of text, icon and button widgets and rewrites them when the upgrade's
 * level changes or a purchase completes. SetUpgrade stores the upgrade and subscribes to both
 * events, and both handlers end in Refresh. Refresh reads its values anew from the bound upgrade
 * and tests each widget before use, so a panel may leave widgets unset.
 */
#include "framework/ui/UIUpgrade.h"

#include "engine/animation/Animator.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/types/Fields.h"
#include "engine/types/Types.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "framework/data/Upgrade.h"
#include "framework/ui/UIPurchaseableButton.h"

ENGINE_REGISTER(Tavik::UI::UIUpgrade, engine::Component);

namespace Tavik::UI {

void UIUpgrade::Fields(engine::FieldVisitor& v) {
    v("setUpgrade", setUpgrade);
    v("presetUpgrade", presetUpgrade);
    v("useAnimations", useAnimations);
    v("buyButton", buyButton);
    v("upgradeName", upgradeName);
    v("upgradeAffect", upgradeAffect);
    v("nextLevelAffectPrefix", nextLevelAffectPrefix);
    v("nextLevelAffectSuffix", nextLevelAffectSuffix);
    v("upgradeAffectNextLevel", upgradeAffectNextLevel);
    v("levelPrefix", levelPrefix);
    v("levelSuffix", levelSuffix);
    v("level", level);
    v("icon", icon);
    v("particle", particle);
    v("animator", animator);
}

void UIUpgrade::OnStart() {
    if (setUpgrade) SetUpgrade(presetUpgrade.Get());
}

void UIUpgrade::OnEnabled() {
    // Before SetUpgrade has run there is nothing to show, so an earlier enable does nothing.
    if (isInitialized) Refresh();
}

void UIUpgrade::SetUpgrade(Upgrade* value) {
    isInitialized = true;
    upgrade = engine::Ref<Upgrade>(value);
    // A null upgrade counts as initialized but leaves the widgets with their last content, because
    // Refresh also returns without one.
    if (!value) return;
    value->levelChanged().Add(this, [this] { Refresh(); });
    if (buyButton) {
        buyButton->SetPurchasableItem(value);
        buyButton->onPurchaseCompleted.Add(this, [this] { CompletePurchase(); });
    }
    Refresh();
}

void UIUpgrade::Refresh() {
    Upgrade* bound = upgrade.Get();
    if (!bound) return;
    if (upgradeName) upgradeName->text = bound->displayName;
    if (upgradeAffect) upgradeAffect->text = bound->GetAffectString();
    if (upgradeAffectNextLevel) {
        // Cleared at the maximum level. Otherwise a difference string of "5" with the default
        // affixes reads "(+5)".
        upgradeAffectNextLevel->text =
            bound->isMaxLevel() ? std::string() : nextLevelAffectPrefix + bound->GetNextAffectDifferenceString() + nextLevelAffectSuffix;
    }
    if (level) {
        const int current = bound->currentLevel();
        // Level 0 gives an empty text; level 3 with the default affixes reads "Level 3".
        level->text = current == 0 ? std::string() : levelPrefix + std::to_string(current) + levelSuffix;
    }
    if (icon) icon->sprite = bound->icon;
}

void UIUpgrade::CompletePurchase() {
    if (useAnimations && animator) animator->SetTrigger("Buy");
    if (particle) particle->Play();
    Refresh();
}

}  // namespace Tavik::UI
