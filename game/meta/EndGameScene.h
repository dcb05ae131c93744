#pragma once
// The end scene: after a round, won or lost, the swallowed objects reappear in a pile beside a
// stall, the end screen lists them in stacks by kind, each tapped stack flies to the stall, a
// tally bar counts the share of the level that was collected, the goods stack on the stall
// fills up, the vehicles drive off (win) or the police arrive (fail), ten customers walk up,
// and then the level-complete screen (after a new-stall screen at the end of a themed block)
// takes over.
//
// Sections:
//   1. EndGameScene (the scene controller)
//   2. VehicleSmokeFXHandler, WinScreenCoins (small scene parts)
//
// Everything the end scene creates for a round (customers, coins, list items, extra rows) is
// destroyed before or at the next round's reset, so nothing piles up across rounds.
//
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "framework/runtime/SafeInstancedComponent.h"
#include "game/core/GameEvents.h"
#include "game/content/Level.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

class GenericObjectGroup;
class HoleSkin;
class SimpleVectorPath;
class VehicleSmokeFXHandler;

// ---- 1. EndGameScene ----------------------------------------------------------------------

class EndGameScene : public Tavik::Core::SafeInstancedComponent<EndGameScene> {
public:
    struct StallSetup {
        std::string type;
        FoodType foodType = FoodType::BURGER;
        engine::Ref<engine::SceneObject> stall;
        std::vector<engine::Ref<engine::SceneObject>> orderedFoodStack;
        std::vector<engine::Vector3> startingPositions;
        void Fields(engine::FieldVisitor& v);
    };

    static constexpr int kNumCustomers = 10;
    static constexpr float kCustomerSpeed = 90.0f;

    engine::Ref<engine::Transform> holeSpawnPoint;
    engine::Ref<engine::Transform> targetPoint;
    engine::Ref<engine::SceneObject> confettiEffect;
    engine::Ref<engine::SceneObject> coinModel;
    std::vector<engine::Ref<engine::SceneObject>> coins;
    std::vector<engine::Ref<engine::SceneObject>> customerTemplates;
    engine::Ref<SimpleVectorPath> pathEnter;
    std::vector<engine::Ref<engine::SceneObject>> getawayVehicles;
    std::vector<StallSetup> stalls;
    std::vector<engine::Ref<engine::SceneObject>> burgerStacks;
    // The round's object group while the end scene runs.
    std::shared_ptr<GenericObjectGroup> objectGroup;
    std::map<std::string, float> ingredientListDT;
    int numBurgersToSpawnLiteral = 0;

    // The customers of the running (or last) end scene; destroyed at the next reset.
    std::vector<engine::Ref<engine::SceneObject>> customers;
    // Customers that have arrived at the stall in the running end scene.
    int customersArrived = 0;

    void OnCreate() override;
    void OnDestroyed() override;

    void BeginEndSequence(GameEvents::FinishState state);
    void OnReset();
    void OnEnterGameplay();
    void DeleteModel();
    void ShowSkin(HoleSkin* skin);
    void EnableActiveStall();
    void AnimateCustomerWalking(GameEvents::FinishState state);
    void OnIngredientDT(float dt, const std::string& typeName);
    void AddCoin();
    void GenerateStall();
    // The level-complete screen for the round while the round is still finished (a late call
    // after the game went on does nothing); without that screen, straight back to the menu.
    static void ShowLevelComplete(GameEvents::FinishState state);

    void Fields(engine::FieldVisitor& v) override;

private:
    void WalkCustomer(int index, int numBurgersToSpawn, GameEvents::FinishState state);
    void FinishCustomerQueue(GameEvents::FinishState state);
    StallSetup* SetupFor(FoodType foodType);
};

// ---- 2. Small scene parts -----------------------------------------------------------------

class VehicleSmokeFXHandler : public engine::Component {
public:
    engine::Ref<engine::SceneObject> smokeFX;

    void OnStart() override { ToggleSmokeFX(false); }
    void ToggleSmokeFX(bool on);
    void Fields(engine::FieldVisitor& v) override;
};

class WinScreenCoins : public engine::Component {
public:
    engine::Ref<engine::SceneObject> winsetupPanel;
    engine::Ref<engine::SceneObject> money;
    engine::Ref<engine::SceneObject> gems;

    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};
