#pragma once
// Upgrade: a purchasable data asset whose level gives an effect value, shown with its own
// name, icon and decoration ("+10%"). The hole's speed, time and size upgrades and the
// production upgrades of resource spawners are Upgrades.

#include <memory>
#include <string>

#include "engine/render/Sprite.h"
#include "framework/data/AffectingPurchasable.h"

class Upgrade : public Tavik::Core::detail::AffectingPurchasable<Tavik::Core::BasePurchasebleScriptable> {
public:
    std::string affectPrefix = "+";
    std::string affectSuffix = "%";
    std::string displayName;
    std::shared_ptr<engine::Sprite> icon;

    void Fields(engine::FieldVisitor& v) override;

    // A runtime upgrade priced and affecting by the two curves.
    static std::unique_ptr<Upgrade> CreateCalculatedUpgrade(const CurrencyReference& currency,
                                                            const GrowthFunctionReference& costFunction,
                                                            const GrowthFunctionReference& affectFunction);

protected:
    bool AffectDecoration(std::string& prefix, std::string& suffix) const override;
};
