#pragma once
// BaseUpgradableSkill: a skill tied to a purchasable upgrade. Its stats are rebuilt on every
// level change of the purchasable, and its JSON record is the purchasable's (the level).

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "framework/data/PurchasableItem.h"
#include "world/items/Skill.h"

namespace Tavik::Core {

class BaseUpgradableSkill : public Skill {
public:
    engine::Ref<PurchasableItemScriptable> purchasable;

    ~BaseUpgradableSkill() override;

    void Fields(engine::FieldVisitor& v) override;

    void OnInstanceInitialized() override;
    void UpdateStats() override;

    // The purchasable's record; an empty object without a purchasable.
    engine::JsonNode SerializeJSON() override;
    // Handed to the purchasable; ignored without one.
    void DeserializeJSON(const engine::JsonNode& data) override;

private:
    engine::Ref<PurchasableItemScriptable> subscribedTo_;
    engine::Subscription levelSubscription_;
};

}  // namespace Tavik::Core
