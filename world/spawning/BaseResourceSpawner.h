#pragma once
// BaseResourceSpawner: a spawn controller whose items are resource pickups of one resource,
// one unit each, placed by a spawn-position strategy. Units are collectible at once, or only
// after an action (REQUIRES_ACTION): an interaction sends them to a character or makes them
// all collectible. ResourceSpawner adds production and speed upgrades and saves their levels.
//
// Sections:
//   1. BaseResourceSpawner
//   2. ResourceSpawner
//
// Saved form of a ResourceSpawner (its entity record, key "saveData"): the modules' members
// plus "maxProductionUpgrade" and "speedUpgrade", each the upgrade's {"level": n}. The record
// is written on every level change of either upgrade. A missing upgrade neither writes nor
// reads its member (with a warning).
//
// The delayed "collectible" of MakeResourcesCollectible holds a weak handle and skips a unit
// that was collected or destroyed meanwhile.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "framework/data/Resource.h"
#include "framework/data/Upgrade.h"
#include "world/interaction/Pickup.h"
#include "world/spawning/BaseSpawnController.h"
#include "world/spawning/ResourceSpawnInfo.h"

class GameCharacter;

namespace Tavik::Core {

// ---- 1. BaseResourceSpawner ---------------------------------------------------------------

// Authoring notes; nothing reads them.
struct ResourceSpawnerMetaData {
    std::string name;
    std::string description;
    void Fields(engine::FieldVisitor& v) {
        v("name", name);
        v("description", description);
    }
};

class BaseResourceSpawner : public BaseSpawnController<Pickup> {
public:
    enum class HarvestMode : std::int32_t { INSTANTLY_COLLECTIBLE = 0, REQUIRES_ACTION = 1 };

    static inline std::vector<engine::Ref<BaseResourceSpawner>> objects;

    ResourceReference resource;
    HarvestMode harvestMode = HarvestMode::INSTANTLY_COLLECTIBLE;
    ResourceSpawnInfoReference spawnInfo;
    ResourceSpawnerMetaData metaData;
    bool hasMadeResourcesCollectible = false;

    void Fields(engine::FieldVisitor& v) override;
    void OnStart() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDrawDebug() override;
    virtual void OnDrawDebugSelected();

    // Among the enabled spawners of the resource (holding a unit, when asked), the nearest to
    // the point; ties go to the one enabled first.
    static BaseResourceSpawner* FindNearest(engine::Vector3 target, const ResourceReference& resource,
                                            bool mustHaveResources = true);

    bool hasSuggestedMaxProduction();
    Pickup* Produce() override;
    bool OnItemDestroyed(Pickup* unit) override;
    bool EditorDisableMaxProductionField() override;
    // Every held unit becomes collectible: at once, or 1 s of real time after a push.
    virtual void MakeResourcesCollectible(bool addPhysics = false);
    // `number` passes, each sending the unit of the first occupied slot to the character.
    virtual void SendResourcesToCharacter(GameCharacter* character, int number,
                                          std::optional<engine::Vector3> sourcePosition = std::nullopt);

private:
    // The strategy, with one error when the reference names none.
    ResourceSpawnInfo* strategy();
    bool strategyErrorLogged_ = false;
};

std::span<const engine::EnumEntry> EnumNamesOf(BaseResourceSpawner::HarvestMode);

// ---- 2. ResourceSpawner -------------------------------------------------------------------

class ResourceSpawner : public BaseResourceSpawner {
public:
    engine::Ref<Upgrade> maxProductionUpgrade;
    engine::Ref<Upgrade> speedUpgrade;

    void Fields(engine::FieldVisitor& v) override;
    // Subscribes to both upgrades' level changes (saving the record), then loads it.
    void OnCreate() override;

    // ceil(maxProduction x effect / 100), in single precision; 0 without the upgrade.
    int maxProductionAdd() const override;
    // 1 / (effect / 100 + 1); 1 without the upgrade, and 1 (with an error) when the divisor
    // is not above 0.
    float speedMultiplier() const override;

    engine::JsonNode SerializeJSON() override;
    void DeserializeJSON(const engine::JsonNode& data) override;

private:
    mutable bool divisorErrorLogged_ = false;
};

}  // namespace Tavik::Core
