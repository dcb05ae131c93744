/*
 * Produces pickups into the slots of the spawn controller and frees a slot when its pickup is
 * taken. The base's frame step leads to Produce, which gets a model and a place from the strategy
 * and hooks the unit's onPickup, so that a pickup comes back through OnItemDestroyed. Enabled
 * spawners sit in one static list, which FindNearest searches. ResourceSpawner feeds upgrade
 * effects into the base's maximum and timing and adds the upgrades' levels to the saved record.
 * Frame-driven production waits until OnStart has settled the maximum and initialised the
 * strategy.
 */
#include "world/spawning/BaseResourceSpawner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/text/Format.h"
#include "engine/types/Types.h"
#include "framework/runtime/CInvoker.h"
#include "world/characters/GameCharacter.h"
#include "world/interaction/PickupManager.h"

ENGINE_REGISTER(Tavik::Core::BaseResourceSpawner, Tavik::Core::Entity);
ENGINE_REGISTER(Tavik::Core::ResourceSpawner, Tavik::Core::BaseResourceSpawner);

namespace Tavik::Core {

namespace {
// Where a new unit is made before the strategy moves it: far above the world.
constexpr engine::Vector3 kMadeAt{0, 5000, 0};
constexpr float kCollectibleAfterPush = 1.0f;
}  // namespace

// ---- 1. BaseResourceSpawner ---------------------------------------------------------------

std::span<const engine::EnumEntry> EnumNamesOf(BaseResourceSpawner::HarvestMode) {
    // The numbers repeat the values of HarvestMode; a mode added there needs an entry here to have
    // a name.
    static constexpr engine::EnumEntry names[] = {{"INSTANTLY_COLLECTIBLE", 0}, {"REQUIRES_ACTION", 1}};
    return names;
}

void BaseResourceSpawner::Fields(engine::FieldVisitor& v) {
    BaseSpawnController<Pickup>::Fields(v);
    v("resource", resource);
    v("harvestMode", harvestMode);
    v("spawnInfo", spawnInfo);
    v("metaData", metaData);
    v("hasMadeResourcesCollectible", hasMadeResourcesCollectible);
}

// Used where production needs a strategy, so a missing one is reported once per spawner. The debug
// drawing and the suggested maximum read spawnInfo directly and stay silent without one.
ResourceSpawnInfo* BaseResourceSpawner::strategy() {
    ResourceSpawnInfo* info = spawnInfo.info();
    if (!info && !strategyErrorLogged_) {
        strategyErrorLogged_ = true;
        engine::Debug::LogError(engine::Format("Resource spawner '{0}' has no spawn strategy of type {1}", name(),
                                               static_cast<int>(spawnInfo.type)));
    }
    return info;
}

void BaseResourceSpawner::OnStart() {
    Entity::OnStart();
    // A suggestion above 0 replaces the authored maxProduction; otherwise the authored value
    // stands. The check also proves that info() is not null here.
    if (hasSuggestedMaxProduction()) maxProduction = spawnInfo.info()->suggestedMaxSpawn();
    if (ResourceSpawnInfo* info = strategy()) info->Initialize();
    isProductionEnabled = true;
}

void BaseResourceSpawner::OnEnabled() {
    // Removing its own entry before appending keeps a repeated enable from listing the spawner
    // twice. Expired handles are dropped in the same pass.
    std::erase_if(objects, [this](const engine::Ref<BaseResourceSpawner>& s) { return !s || s.Get() == this; });
    objects.emplace_back(this);
}

void BaseResourceSpawner::OnDisabled() {
    std::erase_if(objects, [this](const engine::Ref<BaseResourceSpawner>& s) { return !s || s.Get() == this; });
}

void BaseResourceSpawner::OnDrawDebug() {
    if (ResourceSpawnInfo* info = spawnInfo.info()) info->OnDrawDebug(this);
}

void BaseResourceSpawner::OnDrawDebugSelected() {
    if (ResourceSpawnInfo* info = spawnInfo.info()) info->OnDrawDebugSelected(this);
}

// Compares squared distances, which order the same as real ones: spawners 3 and 4 units away
// compare as 9 and 16. Returns null when no spawner qualifies.
BaseResourceSpawner* BaseResourceSpawner::FindNearest(engine::Vector3 target, const ResourceReference& resource,
                                                      bool mustHaveResources) {
    BaseResourceSpawner* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const auto& spawner : objects) {
        if (!spawner || !spawner->resource.Equals(resource)) continue;
        if (mustHaveResources && !spawner->hasItems()) continue;
        const float distance = (spawner->transform()->position() - target).sqrMagnitude();
        if (distance < best) {
            best = distance;
            nearest = spawner.Get();
        }
    }
    return nearest;
}

bool BaseResourceSpawner::hasSuggestedMaxProduction() {
    ResourceSpawnInfo* info = spawnInfo.info();
    return info && info->suggestedMaxSpawn() > 0;
}

// Also writes the suggested maximum into maxProduction, so the call is more than a query.
bool BaseResourceSpawner::EditorDisableMaxProductionField() {
    const bool suggested = hasSuggestedMaxProduction();
    if (suggested) maxProduction = spawnInfo.info()->suggestedMaxSpawn();
    return suggested;
}

Pickup* BaseResourceSpawner::Produce() {
    if (debug) engine::Debug::Log(">> Production");
    // The new unit does not count yet: with 2 of 5 slots held, the animation is set to 0.4.
    if (matchAnimationToProduction) SetDeltaAnimationTime();
    // Slots fill from the highest index down, so an empty spawner of five starts at slot 4. With
    // no free slot nothing is spawned.
    const int index = lastFreeItemSlot();
    if (index < 0) return nullptr;
    ResourceSpawnInfo* info = strategy();
    engine::SceneObject* model = info ? info->SpawnModel(index, resource) : nullptr;
    PickupResource* unit =
        PickupManager::SpawnResourcePickup(model, kMadeAt, resource, 1, false, 0, Pickup::ExpiryMode::DESTROY);
    if (!unit) return nullptr;
    engine::Ref<BaseResourceSpawner> self(this);
    engine::Ref<Pickup> weakUnit(unit);
    // The handler already on the unit is moved into the new one and runs first; only then is the
    // slot freed. Both handles are checked after it, since that handler may have destroyed the
    // unit or the spawner.
    unit->onPickup = [self, weakUnit, previous = std::move(unit->onPickup)](GameCharacter* character) {
        if (previous) previous(character);
        if (self && weakUnit) self->OnItemDestroyed(weakUnit.Get());
    };
    // Without a strategy the unit is requested with a null model and placed at the spawner's own
    // position.
    if (info) info->SetSpawnLocation(unit->sceneObject(), transform()->position(), index);
    else unit->transform()->SetPosition(transform()->position());
    // The slot is filled before onProduce fires, so listeners that count the items find the new
    // unit included.
    SetItemSlot(index, unit);
    unit->SetCollectible(harvestMode == HarvestMode::INSTANTLY_COLLECTIBLE);
    onProduce.Invoke(unit);
    return unit;
}

bool BaseResourceSpawner::OnItemDestroyed(Pickup* unit) {
    const bool freed = BaseSpawnController<Pickup>::OnItemDestroyed(unit);
    // The base has freed the slot by now, so this count leaves the unit out. Once the spawner is
    // empty, MakeResourcesCollectible can act again on the next batch.
    if (!hasItems()) hasMadeResourcesCollectible = false;
    return freed;
}

void BaseResourceSpawner::MakeResourcesCollectible(bool addPhysics) {
    if (hasMadeResourcesCollectible) return;
    hasMadeResourcesCollectible = true;
    for (const auto& slot : activeItemSlots) {
        Pickup* unit = slot.Get();
        if (!unit) continue;
        if (!addPhysics) {
            unit->SetCollectible(true);
            continue;
        }
        unit->AddPhysics(1, 1, -1);
        engine::Ref<Pickup> weakUnit(unit);
        CInvoker::InvokeDelayed(
            [weakUnit] {
                if (weakUnit && !weakUnit->isCollected) weakUnit->SetCollectible(true);
            },
            kCollectibleAfterPush);
    }
}

void BaseResourceSpawner::SendResourcesToCharacter(GameCharacter* character, int number,
                                                   std::optional<engine::Vector3> sourcePosition) {
    if (!character) return;
    for (int i = 0; i < number; ++i) {
        // An empty spawner gives index -1, for which GetItemSlot returns null, and the pass does
        // nothing. A later pass reaches another unit only once the earlier one's slot reads as
        // free.
        Pickup* unit = GetItemSlot(firstOccupiedItemSlot());
        if (!unit) continue;
        if (sourcePosition) unit->transform()->SetPosition(*sourcePosition);
        unit->SendToCharacter(character);
    }
}

// ---- 2. ResourceSpawner -------------------------------------------------------------------

void ResourceSpawner::Fields(engine::FieldVisitor& v) {
    BaseResourceSpawner::Fields(v);
    v("maxProductionUpgrade", maxProductionUpgrade);
    v("speedUpgrade", speedUpgrade);
}

void ResourceSpawner::OnCreate() {
    for (Upgrade* upgrade : {maxProductionUpgrade.Get(), speedUpgrade.Get()})
        if (upgrade) upgrade->onLevelChanged.Add(this, [this] { Save(); });
    BaseResourceSpawner::OnCreate();
}

// An effect of 0.25 on a maxProduction of 5 gives 1.25, rounded up to 2, so finalMaxProduction
// becomes 7.
int ResourceSpawner::maxProductionAdd() const {
    if (!maxProductionUpgrade) return 0;
    const float share = static_cast<float>(maxProduction) * static_cast<float>(maxProductionUpgrade->GetAffectAsPercentage());
    return static_cast<int>(std::ceil(share));
}

// The base multiplies its times by this value. An effect of 0.25 gives 1 / 1.25 = 0.8, so a
// timeToMaxProduction of 5 s becomes 4 s.
float ResourceSpawner::speedMultiplier() const {
    if (!speedUpgrade) return 1.0f;
    const float divisor = static_cast<float>(speedUpgrade->GetAffectAsPercentage()) + 1.0f;
    // Written as a negated test so that a NaN divisor is caught along with zero and negative ones.
    if (!(divisor > 0.0f)) {
        if (!divisorErrorLogged_) {
            divisorErrorLogged_ = true;
            engine::Debug::LogError(engine::Format(
                "Resource spawner '{0}': the speed upgrade's effect leaves no positive divisor; production keeps its "
                "own speed",
                name()));
        }
        return 1.0f;
    }
    return 1.0f / divisor;
}

namespace {
void WarnMissing(const std::string& spawner, const char* member) {
    engine::Debug::LogWarning(
        engine::Format("Resource spawner '{0}' has no {1}: its level is neither saved nor loaded", spawner, member));
}
}  // namespace

engine::JsonNode ResourceSpawner::SerializeJSON() {
    engine::JsonNode record = BaseResourceSpawner::SerializeJSON();
    // These keys must match those in DeserializeJSON; a key renamed on one side alone would leave
    // its saved level unread.
    const std::pair<const char*, Upgrade*> upgrades[] = {{"maxProductionUpgrade", maxProductionUpgrade.Get()},
                                                         {"speedUpgrade", speedUpgrade.Get()}};
    for (const auto& [member, upgrade] : upgrades) {
        if (upgrade) record[member] = upgrade->SerializeJSON();
        else WarnMissing(name(), member);
    }
    return record;
}

void ResourceSpawner::DeserializeJSON(const engine::JsonNode& data) {
    BaseResourceSpawner::DeserializeJSON(data);
    const std::pair<const char*, Upgrade*> upgrades[] = {{"maxProductionUpgrade", maxProductionUpgrade.Get()},
                                                         {"speedUpgrade", speedUpgrade.Get()}};
    for (const auto& [member, upgrade] : upgrades) {
        // A record without the key leaves that upgrade's level as it is, with no warning; the
        // warning is for a saved level that has no upgrade to receive it.
        if (!data.contains(member)) continue;
        if (upgrade) upgrade->DeserializeJSON(data[member]);
        else WarnMissing(name(), member);
    }
}

}  // namespace Tavik::Core
