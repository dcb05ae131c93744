#pragma once
// StatUpgradeModule: saves one stat upgrade with its entity. The entity's record holds the
// upgrade's level record under the stat id: {"health":{"level":2}}.

#include <cstdint>
#include <span>
#include <string>

#include "engine/core/Ref.h"
#include "framework/data/StatUpgrade.h"
#include "framework/persistence/EntityModule.h"

class StatUpgradeModule : public Tavik::Core::EntityModule {
public:
    // Which of the three fields below holds the upgrade.
    enum class UpgradeClass : std::int32_t { SCRIPTABLE = 0, COMPONENT = 1, INTERFACE = 2 };

    UpgradeClass upgradeSource = UpgradeClass::SCRIPTABLE;
    engine::Ref<StatUpgradeScriptable> statUpgradeScriptable;
    engine::Ref<StatUpgradeComponent> statUpgradeComponent;
    // Set from code only; whoever sets it keeps the upgrade alive for as long as the module.
    IStatUpgrade* statUpgradeInterface = nullptr;

    void Fields(engine::FieldVisitor& v) override;

    // The upgrade chosen by upgradeSource; null when that field is empty.
    IStatUpgrade* upgrade() const;

    // The upgrade's stat id; empty without an upgrade or stat.
    std::string saveKey() override;
    // The upgrade's level record; an empty object without an upgrade.
    engine::JsonNode SerializeJSON() override;
    // Loads the level, then raises the level event so the stats and subscribers see it.
    void DeserializeJSON(const engine::JsonNode& data) override;
};

std::span<const engine::EnumEntry> EnumNamesOf(StatUpgradeModule::UpgradeClass);
