/*
 * Links a skill to a purchasable upgrade: initialization subscribes to its level changes, each
 * change calls UpdateStats, and saving and loading go straight to the upgrade.
 */
#include "world/items/BaseUpgradableSkill.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::BaseUpgradableSkill, Skill);

namespace Tavik::Core {

BaseUpgradableSkill::~BaseUpgradableSkill() {
    // Uses the upgrade subscribed to, since the public field may have been reassigned after
    // initialization.
    if (PurchasableItemScriptable* upgrade = subscribedTo_.Get()) upgrade->onLevelChanged.Remove(levelSubscription_);
}

void BaseUpgradableSkill::Fields(engine::FieldVisitor& v) {
    Skill::Fields(v);
    v("purchasable", purchasable);
}

void BaseUpgradableSkill::OnInstanceInitialized() {
    Skill::OnInstanceInitialized();
    PurchasableItemScriptable* upgrade = purchasable.Get();
    // Initializing again with the same upgrade must not add a second subscription, or one level
    // change would rebuild the stats twice.
    if (!upgrade || subscribedTo_.Get() == upgrade) return;
    // Bound to this skill as well, so a level change after the copy is gone calls nothing.
    levelSubscription_ = upgrade->onLevelChanged.Add(this, [this] { UpdateStats(); });
    subscribedTo_ = upgrade;
}

void BaseUpgradableSkill::UpdateStats() { Skill::UpdateStats(); }

engine::JsonNode BaseUpgradableSkill::SerializeJSON() {
    PurchasableItemScriptable* upgrade = purchasable.Get();
    return upgrade ? upgrade->SerializeJSON() : engine::JsonNode::object();
}

void BaseUpgradableSkill::DeserializeJSON(const engine::JsonNode& data) {
    if (PurchasableItemScriptable* upgrade = purchasable.Get()) upgrade->DeserializeJSON(data);
}

}  // namespace Tavik::Core
