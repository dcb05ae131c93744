#pragma once
// Shared set-up of the scenes with spawners, over a fixture that derives from the pickup
// fixture: the apple resource, the production and speed upgrades as the game ships them, an
// apple tree that needs an action (five spots, its harvest zone at the origin) and a goblin
// cave.

#include <memory>
#include <string>

#include "engine/loop/Time.h"
#include "engine/navigation/NavMeshAgent.h"
#include "framework/data/ResourceDatabase.h"
#include "framework/data/Upgrade.h"
#include "tests/world/interaction/PickupFixture.h"
#include "world/interaction/EnterInteraction.h"
#include "world/spawning/BaseResourceSpawner.h"
#include "world/spawning/EnemySpawner.h"
#include "world/spawning/ResourceSpawnerInteraction.h"

namespace worldtest {

template <class Base = PickupFixture>
class SpawnerSceneFixture : public Base {
protected:
    using ResourceSpawner = Tavik::Core::ResourceSpawner;
    using BaseResourceSpawner = Tavik::Core::BaseResourceSpawner;
    using EnemySpawner = Tavik::Core::EnemySpawner;

    SpawnerSceneFixture() {
        appleResource = std::make_unique<Resource>();
        appleResource->type = "apple";
        appleResource->worldModels.emplace_back(this->MakeModel("AppleModel"));
        engine::FindObjectOfType<Tavik::Components::ResourceDatabase>()->list.emplace_back(
            appleResource.get());
    }
    ~SpawnerSceneFixture() override { this->DestroyAllObjects(); }

    // The upgrades as the game ships them: level 0, prices 10, 20, 30 in money, effects 0,
    // 50, 100, 200 per cent.
    void MakeUpgrades() {
        for (auto* upgrade : {&production, &speed}) {
            *upgrade = std::make_unique<Upgrade>();
            (*upgrade)->currency = CurrencyReference("money");
            (*upgrade)->costMode = Upgrade::CalculationMode::PRESET_VALUES;
            (*upgrade)->presetCosts = {10, 20, 30};
            (*upgrade)->affectMode = Upgrade::CalculationMode::PRESET_VALUES;
            (*upgrade)->presetAffects = {0, 50, 100, 200};
        }
    }

    // The tree at (10, 0, 10) with five spots in a row and its zone of radius 1 at the origin.
    ResourceSpawner* MakeTree() {
        engine::SceneObject* object = engine::SceneObject::Create("AppleTree");
        object->SetActive(false);
        object->transform()->SetPosition({10, 0, 10});
        auto* tree = object->AddComponent<ResourceSpawner>();
        tree->type = "appleTree";
        tree->resource = ResourceReference("apple");
        tree->harvestMode = BaseResourceSpawner::HarvestMode::REQUIRES_ACTION;
        tree->spawnInfo.type = Tavik::Core::ResourceSpawnInfoReference::Type::SPOTS;
        for (int i = 0; i < 5; ++i) {
            engine::SceneObject* spot = this->MakeModel("Spot" + std::to_string(i));
            spot->SetActive(true);
            spot->transform()->SetParent(object->transform(), false);
            spot->transform()->SetLocalPosition({static_cast<float>(i) * 2, 0, 0});
            tree->spawnInfo.spawnSpots.spots.emplace_back(spot->transform());
        }
        tree->maxProductionUpgrade = production.get();
        tree->speedUpgrade = speed.get();
        auto* zone = object->AddComponent<Tavik::Components::ResourceSpawnerInteraction>();
        zone->interactionPoint = Tavik::Core::EnterInteraction::Create({0, 0, 0}, 1.0f);
        object->SetActive(true);
        return tree;
    }

    // A cave at (-20, 0, 0) holding one goblin, made again 2 s after it dies.
    EnemySpawner* MakeGoblinCave() {
        engine::SceneObject* goblin = engine::SceneObject::Create("Goblin");
        goblin->SetActive(false);
        goblin->AddComponent<engine::NavMeshAgent>();
        goblin->AddComponent<EnemyCharacter>()->type = "goblin";
        engine::SceneObject* object = engine::SceneObject::Create("GoblinCave");
        object->transform()->SetPosition({-20, 0, 0});
        auto* cave = object->AddComponent<EnemySpawner>();
        cave->enemies.emplace_back(goblin);
        cave->maxProduction = 1;
        cave->timing = Tavik::Core::TimedSpawnerOptions::TimingType::INSTANT;
        cave->timeToProductionAfterHarvest = 2;
        return cave;
    }

    double Apples() const { return this->player->resourceInventory->GetAmount(ResourceReference("apple")); }
    // Frames of `dt` until game time reaches `seconds`.
    void Until(float seconds, float dt) {
        while (engine::Time::time() < seconds - 1e-4f) this->Frames(1, dt);
    }

    std::unique_ptr<Resource> appleResource;
    std::unique_ptr<Upgrade> production;
    std::unique_ptr<Upgrade> speed;
};

}  // namespace worldtest
