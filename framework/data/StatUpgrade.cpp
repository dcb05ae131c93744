/*
 * Turns a purchasable's affect into the value of one stat. A level event enters through
 * RaiseOnLevelChanged, which has RefreshStats rebuild _stats from statToModify and the current
 * affect, and then hands the event to the purchasable base. The same stat also supplies the prefix
 * and suffix shown around the affect.
 */
#include "framework/data/StatUpgrade.h"

#include "engine/log/Debug.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(IStatUpgrade, IPurchasable, Tavik::Core::IJsonSerializable);
ENGINE_REGISTER(StatUpgradeScriptable, Tavik::Core::BasePurchasebleScriptable, IStatUpgrade);
ENGINE_REGISTER(StatUpgradeComponent, Tavik::Core::BasePurchasebleComponent, IStatUpgrade);

namespace Tavik::Core::detail {

template <class TPurchasableBase>
void StatUpgradeBase<TPurchasableBase>::Fields(engine::FieldVisitor& v) {
    AffectingPurchasable<TPurchasableBase>::Fields(v);
    v("statToModify", statToModify);
}

template <class TPurchasableBase>
void StatUpgradeBase<TPurchasableBase>::RaiseOnLevelChanged() {
    RefreshStats();
    // The qualified name calls the base version directly; an unqualified call would come back to
    // this override and never end.
    TPurchasableBase::RaiseOnLevelChanged();
}

template <class TPurchasableBase>
void StatUpgradeBase<TPurchasableBase>::RefreshStats() {
    _stats.Clear(false);
    if (Stat* target = statToModify.Get()) {
        _stats.AddStat(target, this->GetAffect(), true, false);
    } else {
        engine::Debug::LogError("The stat upgrade \"" + this->type + "\" has no stat to modify; its stats stay empty");
    }
    // Raised on both paths, so listeners also hear about a collection that has just been emptied.
    _stats.RaiseCollectionChanged();
}

template <class TPurchasableBase>
bool StatUpgradeBase<TPurchasableBase>::AffectDecoration(std::string& prefix, std::string& suffix) const {
    Stat* target = statToModify.Get();
    // Without a stat both strings keep what the caller put in them.
    if (!target) return false;
    prefix = target->prefix;
    suffix = target->suffix;
    return true;
}

// The template bodies live in this file and the header declares these instantiations extern, so a
// further purchasable base needs its own line here or it will not link.
template class StatUpgradeBase<BasePurchasebleScriptable>;
template class StatUpgradeBase<BasePurchasebleComponent>;

}  // namespace Tavik::Core::detail

std::unique_ptr<StatUpgradeScriptable> StatUpgradeScriptable::CreateCalculatedUpgrade(
    const CurrencyReference& currency, const GrowthFunctionReference& costFunction,
    const GrowthFunctionReference& affectFunction) {
    // The result has no statToModify yet. The caller sets one before the first level event, or
    // RefreshStats logs an error and leaves the stats empty.
    auto upgrade = std::make_unique<StatUpgradeScriptable>();
    upgrade->currency = currency;
    upgrade->costMode = CalculationMode::CALCULATED;
    upgrade->affectMode = CalculationMode::CALCULATED;
    upgrade->costFunction = costFunction;
    upgrade->affectFunction = affectFunction;
    return upgrade;
}
