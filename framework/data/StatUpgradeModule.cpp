/*
 * Connects one stat upgrade to its entity's saved record. Key, saving and loading all go through
 * upgrade(), so a change of upgradeSource redirects the three together.
 */
#include "framework/data/StatUpgradeModule.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(StatUpgradeModule, Tavik::Core::EntityModule);

std::span<const engine::EnumEntry> EnumNamesOf(StatUpgradeModule::UpgradeClass) {
    // Names and numbers must match the UpgradeClass enumerators in the header.
    static constexpr engine::EnumEntry names[] = {{"SCRIPTABLE", 0}, {"COMPONENT", 1}, {"INTERFACE", 2}};
    return names;
}

// statUpgradeInterface is not visited, so a module whose source is INTERFACE has no upgrade until
// code sets that pointer.
void StatUpgradeModule::Fields(engine::FieldVisitor& v) {
    EntityModule::Fields(v);
    v("upgradeSource", upgradeSource);
    v("statUpgradeScriptable", statUpgradeScriptable);
    v("statUpgradeComponent", statUpgradeComponent);
}

IStatUpgrade* StatUpgradeModule::upgrade() const {
    switch (upgradeSource) {
        case UpgradeClass::COMPONENT:
            return statUpgradeComponent.Get();
        case UpgradeClass::INTERFACE:
            return statUpgradeInterface;
        // Covers SCRIPTABLE and also a number outside the enum, which loaded data could hold.
        default:
            return statUpgradeScriptable.Get();
    }
}

std::string StatUpgradeModule::saveKey() {
    IStatUpgrade* chosen = upgrade();
    Stat* stat = chosen ? chosen->stat() : nullptr;
    return stat ? stat->type : std::string();
}

engine::JsonNode StatUpgradeModule::SerializeJSON() {
    IStatUpgrade* chosen = upgrade();
    return chosen ? chosen->SerializeJSON() : engine::JsonNode::object();
}

void StatUpgradeModule::DeserializeJSON(const engine::JsonNode& data) {
    IStatUpgrade* chosen = upgrade();
    if (!chosen) return;
    chosen->DeserializeJSON(data);
    chosen->RaiseOnLevelChanged();
}
