/*
 * Supplies the visited fields, the runtime creation and the affect decoration of an upgrade that
 * carries its own display data.
 */
#include "framework/data/Upgrade.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(Upgrade, Tavik::Core::BasePurchasebleScriptable);

void Upgrade::Fields(engine::FieldVisitor& v) {
    AffectingPurchasable::Fields(v);
    v("affectPrefix", affectPrefix);
    v("affectSuffix", affectSuffix);
    v("displayName", displayName);
    v("icon", icon);
}

std::unique_ptr<Upgrade> Upgrade::CreateCalculatedUpgrade(const CurrencyReference& currency,
                                                          const GrowthFunctionReference& costFunction,
                                                          const GrowthFunctionReference& affectFunction) {
    // Only pricing and affect are filled in below. The decoration keeps its defaults "+" and "%",
    // while displayName and icon stay empty until the caller sets them.
    auto upgrade = std::make_unique<Upgrade>();
    upgrade->currency = currency;
    upgrade->costMode = CalculationMode::CALCULATED;
    upgrade->affectMode = CalculationMode::CALCULATED;
    upgrade->costFunction = costFunction;
    upgrade->affectFunction = affectFunction;
    return upgrade;
}

// Succeeds even when both strings are empty, unlike a stat upgrade, which has no decoration
// without its stat.
bool Upgrade::AffectDecoration(std::string& prefix, std::string& suffix) const {
    prefix = affectPrefix;
    suffix = affectSuffix;
    return true;
}
