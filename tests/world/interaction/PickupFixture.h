/*
 * Builds one small live world in the constructor and tears it down in the destructor. Set-up goes
 * from settings and mesh to the resource and its models, then the manager's templates, then the
 * player, because each step uses what the ones before it made. Tests spawn pickups through the
 * manager, move the player, advance time with Frames or Land (40 frames of 0.1, so 4 seconds), and
 * read the outcome through Spawned, Money and Wood.
 */
#pragma once
// Shared set-up of the pickup tests: the item fixture (a player, money, an apple), a wood
// resource with a world model, the game settings the flights read, and a pickup manager with
// one inactive template per kind, each with its labels and a walk-in zone of radius 0.5; and
// a reward with flat size tables.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Objects.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "framework/animation/GameSettings.h"
#include "framework/animation/TransferAnimation.h"
#include "framework/data/EntityCurrencyInventory.h"
#include "framework/data/EntityResourceInventory.h"
#include "framework/data/ResourceDatabase.h"
#include "tests/world/items/ItemFixture.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "world/interaction/EnterInteraction.h"
#include "world/interaction/Pickup.h"
#include "world/interaction/PickupManager.h"
#include "world/items/EntityItemInventory.h"
#include "world/items/UIItemDisplay.h"
#include "world/progression/BaseReward.h"
#include "tests/support/TestModels.h"

namespace worldtest {

// A reward whose size tables give 1 for everything.
struct FlatReward : BaseReward {
    double GetCurrencyRewardAmount(const CurrencyReference&, Size) override { return 1; }
    double GetResourceRewardAmount(const ResourceReference&, Size) override { return 1; }
};

class PickupFixture : public ItemFixture {
protected:
    PickupFixture() {
        engine::Resources::Add("GameSettings", std::make_unique<GameSettings>());
        // A static, so the value outlives this fixture; each construction sets it to 10 again.
        TransferAnimation::MAX_DISPLAY_ITEMS = 10;
        mesh = std::make_shared<engine::Mesh>();
        mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        // Two faces are enough for a drawable shape: 0, 1, 2 lies in the plane z = 0 and 0, 2, 3
        // in x = 0.
        mesh->SetTriangles({0, 1, 2, 0, 2, 3});
        auto* resources = engine::SceneObject::Create("ResourceDatabase")
                              ->AddComponent<Tavik::Components::ResourceDatabase>();
        wood = std::make_unique<Resource>();
        wood->type = "wood";
        wood->worldModels.emplace_back(MakeModel("WoodModel"));
        wood->backpackModel = MakeModel("WoodBackpack");
        // The database gets a plain pointer; the fixture's unique_ptr stays the owner.
        resources->list.emplace_back(wood.get());
        money->worldModel = MakeModel("MoneyModel");

        auto* holder = engine::SceneObject::Create("PickupManager");
        manager = holder->AddComponent<PickupManager>();
        // Each kind keeps its label in a different field, so MakeTemplate builds the common parts
        // and leaves that last link to the lambda.
        manager->templatePickupGeneric = MakeTemplate<PickupGeneric>("Generic", [](PickupGeneric& p, auto* label) {
            p.displayValue = label;
            label->text = "template";
        });
        manager->templatePickupCurrency = MakeTemplate<PickupCurrency>(
            "Currency", [](PickupCurrency& p, auto* label) { p.displayAmount = label; });
        manager->templatePickupResource = MakeTemplate<PickupResource>(
            "Resource", [](PickupResource& p, auto* label) { p.displayAmount = label; });
        manager->templatePickupItem = MakeTemplate<PickupItem>("Item", [](PickupItem& p, auto* label) {
            // The display goes on the label's own object. The template keyword is needed because
            // label is an auto parameter, which makes the call depend on its type.
            p.itemDisplay = label->sceneObject()->template AddComponent<UIItemDisplay>();
        });
        engine::SceneObject* body = MakeRig("Hole");
        // The id matters to saving: the scene test reads this character's state back under
        // "hole.saveData".
        player = Make<Tavik::Core::BasePlayerCharacter>("hole", [](auto&) {}, body);
        auto* mover = body->AddComponent<engine::RigidBody>();
        // Kinematic and without gravity, the body stays where a test's SetPosition puts it.
        mover->SetIsKinematic(true);
        mover->SetUseGravity(false);
        // As a child of the body the collider follows every move. With its radius of 0.25 and a
        // pickup zone of 0.5, unscaled, the two overlap once their centres are less than 0.75
        // apart.
        engine::SceneObject::Create("Capsule", body->transform())->AddComponent<engine::SphereCollider>()->SetRadius(0.25f);
        // Far from every pickup until a test walks it somewhere.
        player->transform()->SetPosition({50, 0, 0});
        Frames(1);
    }
    ~PickupFixture() override {
        // Runs before the members are released, so wood, the mesh and the material still exist
        // while the objects that refer to them go away.
        DestroyAllObjects();
        engine::Resources::UnloadAll();
    }

    // All models share one mesh and material. The mesh is null until the constructor creates it,
    // so no model may be made earlier.
    engine::SceneObject* MakeModel(const std::string& name) {
        return engine::testing::MakeInactiveModel(name, mesh, material);
    }

    // An inactive template: the pickup on the root, a model parent and a label under a
    // holder object.
    template <class T, class Setup>
    engine::SceneObject* MakeTemplate(const std::string& name, Setup&& setup) {
        engine::SceneObject* root = engine::SceneObject::Create(name);
        // Switched off before the first component is added, so all the wiring below happens on an
        // inactive object.
        root->SetActive(false);
        T* pickup = root->AddComponent<T>();
        pickup->modelParent = engine::SceneObject::Create("ModelParent", root->transform())->transform();
        engine::SceneObject* labelHolder = engine::SceneObject::Create("LabelHolder", root->transform());
        auto* label = engine::SceneObject::Create("Label", labelHolder->transform())->AddComponent<engine::UIText>();
        engine::SceneObject* zone = engine::SceneObject::Create("Zone", root->transform());
        pickup->interactionPoint = zone->AddComponent<Tavik::Core::EnterInteraction>();
        auto* sphere = zone->AddComponent<engine::SphereCollider>();
        // A trigger reports overlap without pushing the player away.
        sphere->SetIsTrigger(true);
        zone->AddComponent<engine::RigidBody>()->SetIsKinematic(true);
        setup(*pickup, label);
        return root;
    }

    // The pickups made so far and still in the world, templates aside.
    std::vector<Pickup*> Spawned() const {
        std::vector<Pickup*> made;
        // Passing true includes inactive objects, which brings in the templates too; hence the
        // comparison below.
        for (Pickup* p : engine::FindObjectsOfType<Pickup>(true)) {
            engine::SceneObject* object = p->sceneObject();
            if (object == manager->templatePickupGeneric.Get() || object == manager->templatePickupCurrency.Get() ||
                object == manager->templatePickupResource.Get() || object == manager->templatePickupItem.Get())
                continue;
            // A pickup already marked for destruction can still be found, but counts as gone.
            if (!p->isDestroying()) made.push_back(p);
        }
        // The scene test indexes this list in spawn order, so keep the order of the search.
        return made;
    }
    // The owned amount, not the displayed one: on walking into 25 coins this rises by 25 at once,
    // while the displayed amount waits for the flight to land.
    double Money() const { return player->currencies->Get("money")->amount(); }
    double Wood() const { return player->resourceInventory->GetAmount(ResourceReference("wood")); }
    // Long enough for any flight to land.
    void Land() { Frames(40, 0.1f); }

    std::shared_ptr<engine::Mesh> mesh;
    std::shared_ptr<engine::Material> material = std::make_shared<engine::Material>();
    std::unique_ptr<Resource> wood;
    PickupManager* manager = nullptr;
    // Not owned here, and replaced when the scene test swaps in a ragdoll player, so read it
    // afresh instead of keeping a copy.
    Tavik::Core::BasePlayerCharacter* player = nullptr;
};

}  // namespace worldtest
