/*
 * Sets up everything an inventory needs before each test, so a test only has to make a character
 * and run frames. The order in SetUp counts: the mesh and material come before the items, whose
 * models use them, and each database comes before the items listed in it. Characters are made
 * later by the tests, because creating one already loads its record from the store. The fixture
 * owns the items, while the databases hold plain pointers to them.
 */
#pragma once
// A scene for inventory tests: a currency database ("money", "gems"), a resource database
// ("wood", "stone"), the settings asset, an in-memory preference store, a manual clock, and
// a character entity that registers a currency and a resource inventory and then loads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/animation/GameSettings.h"
#include "framework/animation/TransferAnimation.h"
#include "framework/data/CurrencyDatabase.h"
#include "framework/data/EntityCurrencyInventory.h"
#include "framework/data/EntityResourceInventory.h"
#include "framework/data/ResourceDatabase.h"
#include "framework/persistence/Entity.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TestModels.h"

namespace Tavik::Core::testing {

// An entity with both inventories, registered in the order a character registers them.
struct TestCharacter : Entity {
    // Both pointers are null until OnCreate has registered the modules.
    EntityCurrencyInventory* currencies = nullptr;
    EntityResourceInventory* resources = nullptr;
    // The type is part of the storage key, so it has to be set before OnCreate loads. It matches
    // the default of Record().
    TestCharacter() { type = "hero"; }
    void OnCreate() override {
        currencies = InitializeModule<EntityCurrencyInventory>();
        resources = InitializeModule<EntityResourceInventory>();
        // Called last because loading fills the registered modules: a module added after it would
        // miss its part of the record.
        Entity::OnCreate();
    }
};

class InventoryFixture : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        auto settings = std::make_unique<GameSettings>();
        engine::Resources::Add("GameSettings", std::move(settings));
        // A static value outlives a test, so it is set again here in case an earlier test changed
        // it.
        TransferAnimation::MAX_DISPLAY_ITEMS = 10;

        mesh = std::make_shared<engine::Mesh>();
        // Four corners and two triangles sharing an edge give the models real geometry with
        // unequal extents: 2 along x, 1 along y and z.
        mesh->SetVertices({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        mesh->SetTriangles({0, 1, 2, 0, 2, 3});
        material = std::make_shared<engine::Material>();

        currencyDatabase = engine::SceneObject::Create("CurrencyDatabase")->AddComponent<Components::CurrencyDatabase>();
        for (const char* id : {"money", "gems"}) AddCurrency(id);
        resourceDatabase = engine::SceneObject::Create("ResourceDatabase")->AddComponent<Components::ResourceDatabase>();
        for (const char* id : {"wood", "stone"}) AddResource(id);
    }
    // Removes the settings asset, so that the next SetUp can add its own under the same name.
    void TearDown() override { engine::Resources::UnloadAll(); }

    // A model object (kept inactive, as templates are) drawn with the test mesh.
    engine::SceneObject* MakeModel(const std::string& name) {
        return engine::testing::MakeInactiveModel(name, mesh, material);
    }
    // Needs the database and the mesh to exist. The returned pointer stays valid when more items
    // are added, because growing the vector moves the owners and not the items.
    Currency* AddCurrency(const std::string& id) {
        auto currency = std::make_unique<Currency>();
        currency->type = id;
        currency->worldModel = MakeModel(id + "Model");
        currencyDatabase->list.emplace_back(currency.get());
        currencyItems.push_back(std::move(currency));
        return currencyItems.back().get();
    }
    Resource* AddResource(const std::string& id) {
        auto resource = std::make_unique<Resource>();
        resource->type = id;
        // Resources carry their model in backpackModel, where currencies use worldModel.
        resource->backpackModel = MakeModel(id + "Model");
        resourceDatabase->list.emplace_back(resource.get());
        resourceItems.push_back(std::move(resource));
        return resourceItems.back().get();
    }
    // Each character starts with type "hero", so two of them share one record unless a test
    // changes the type of one.
    TestCharacter* MakeCharacter(const std::string& name = "Hero") {
        return engine::SceneObject::Create(name)->AddComponent<TestCharacter>();
    }
    // Returns the raw saved text, for example the value under "hero.saveData", so tests can check
    // exactly what was written.
    static std::string Record(const std::string& type = "hero") {
        return engine::PreferenceStore::Current().GetString(type + ".saveData");
    }
    // Advances the manual clock: at the default step 20 frames are one second.
    void Frames(int n, float dt = 0.05f) { engine.RunFrames(n, dt); }

    std::shared_ptr<engine::Mesh> mesh;
    std::shared_ptr<engine::Material> material;
    Components::CurrencyDatabase* currencyDatabase = nullptr;
    Components::ResourceDatabase* resourceDatabase = nullptr;
    std::vector<std::unique_ptr<Currency>> currencyItems;
    std::vector<std::unique_ptr<Resource>> resourceItems;
};

}  // namespace Tavik::Core::testing
