#pragma once
// Stat upgrades: purchasables whose affect becomes the value of one stat in a small stat
// collection that a character or skill combines with its own.
//
// Sections:
//   1. IStatUpgrade
//   2. detail::StatUpgradeBase<TPurchasableBase> (what the twins share)
//   3. StatUpgradeScriptable (data asset) and StatUpgradeComponent (scene component)
//
// `stats` reflects the affect as of the last level event: every level change, boost change
// or explicit raise refreshes it before any level subscriber runs; setting the level field
// alone (directly, or by loading) does not.

#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "framework/data/AffectingPurchasable.h"
#include "framework/data/Stat.h"
#include "framework/data/StatCollection.h"
#include "framework/persistence/IJsonSerializable.h"

// ---- 1. IStatUpgrade --------------------------------------------------------------------

// Saved through its IJsonSerializable (a virtual base, the one the purchasable's level record
// implements): a stat upgrade module writes the upgrade's level record under the stat id.
class IStatUpgrade : public virtual IPurchasable, public virtual Tavik::Core::IJsonSerializable {
public:
    virtual Stat* stat() const = 0;
    virtual StatCollection& stats() = 0;
};

// ---- 2. StatUpgradeBase -----------------------------------------------------------------

namespace Tavik::Core::detail {

template <class TPurchasableBase>
class StatUpgradeBase : public AffectingPurchasable<TPurchasableBase>, public IStatUpgrade {
public:
    // The stat whose value the affect sets.
    engine::Ref<Stat> statToModify;

    void Fields(engine::FieldVisitor& v) override;

    Stat* stat() const final { return statToModify.Get(); }
    StatCollection& stats() final { return _stats; }

    // Refreshes the stats, then raises the level event.
    void RaiseOnLevelChanged() override;
    // The collection then holds exactly the stat and its current affect, or nothing when the
    // affect is 0; it raises its change event once, also when nothing changed. Without a
    // stat the collection is left empty and the data error is logged.
    virtual void RefreshStats();

protected:
    bool AffectDecoration(std::string& prefix, std::string& suffix) const override;

    StatCollection _stats;
};

extern template class StatUpgradeBase<BasePurchasebleScriptable>;
extern template class StatUpgradeBase<BasePurchasebleComponent>;

}  // namespace Tavik::Core::detail

// ---- 3. The twins -----------------------------------------------------------------------

class StatUpgradeScriptable : public Tavik::Core::detail::StatUpgradeBase<Tavik::Core::BasePurchasebleScriptable> {
public:
    // A runtime stat upgrade priced and affecting by the two curves.
    static std::unique_ptr<StatUpgradeScriptable> CreateCalculatedUpgrade(const CurrencyReference& currency,
                                                                          const GrowthFunctionReference& costFunction,
                                                                          const GrowthFunctionReference& affectFunction);
};

class StatUpgradeComponent : public Tavik::Core::detail::StatUpgradeBase<Tavik::Core::BasePurchasebleComponent> {};
