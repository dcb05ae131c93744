/*
 * Stages the end of a round and clears it away again. OnReset picks the stall stack for the
 * current level; once the level is complete, BeginEndSequence gathers the round's objects into a
 * pile, hands them to the end screen by kind and zeroes the progress of each kind. OnIngredientDT
 * then fills the stack as progress comes in, and AnimateCustomerWalking sends customers one after
 * another until FinishCustomerQueue leads on to the next screen. These later steps use the object
 * group, progress table and stack prepared before them, so the order matters.
 */
#include "game/meta/EndGameScene.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Random.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/text/Format.h"
#include "engine/text/NumberText.h"
#include "framework/animation/SimpleVectorPath.h"
#include "framework/runtime/SimpleTimer.h"
#include "framework/scene/GameUtil.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"
#include "game/meta/HoleSkin.h"
#include "game/content/LevelDatabase.h"
#include "game/screens/UIEndScreen.h"
#include "game/screens/UILevelCompleteScreen.h"
#include "game/screens/UINewStickerNotification.h"

ENGINE_REGISTER(EndGameScene, engine::Component);
ENGINE_REGISTER(VehicleSmokeFXHandler, engine::Component);
ENGINE_REGISTER(WinScreenCoins, engine::Component);
ENGINE_METHOD(EndGameScene, AddCoin);
ENGINE_METHOD(EndGameScene, GenerateStall);
ENGINE_METHOD(VehicleSmokeFXHandler, ToggleSmokeFX);

using Tavik::Core::SimpleTimer;

namespace {

// Does nothing for an empty reference, so optional scene parts can be left unset.
void SetActive(const engine::Ref<engine::SceneObject>& object, bool on) {
    if (object) object->SetActive(on);
}

// Removes every occurrence, since a copy of a copy carries the suffix twice: Bun(Clone)(Clone)
// becomes Bun.
std::string StripClone(std::string name) {
    static const std::string clone = "(Clone)";
    for (std::size_t at = name.find(clone); at != std::string::npos; at = name.find(clone)) name.erase(at, clone.size());
    return name;
}

}  // namespace

// ---- 1. EndGameScene ----------------------------------------------------------------------

void EndGameScene::StallSetup::Fields(engine::FieldVisitor& v) {
    v("type", type);
    v("foodType", foodType);
    v("stall", stall);
    v("orderedFoodStack", orderedFoodStack);
    v("startingPositions", startingPositions);
}

void EndGameScene::OnCreate() {
    SafeInstancedComponent::OnCreate();
    // The hook is shared by the whole game and can be called at any later time, so it holds a
    // reference it can test instead of a bare this.
    engine::Ref<EndGameScene> self(this);
    GameEvents::hooks.deleteModel = [self] {
        if (self) self->DeleteModel();
    };
    GameEvents::onLevelComplete.Add(this, [this](GameEvents::FinishState state) { BeginEndSequence(state); });
    GameEvents::onReset.Add(this, [this] { OnReset(); });
    GameEvents::onEnterGameplay.Add(this, [this] { OnEnterGameplay(); });
    // A stall whose stack was laid out without recorded positions keeps the layout it has.
    for (StallSetup& setup : stalls)
        if (setup.startingPositions.size() != setup.orderedFoodStack.size()) {
            // An unset piece still gets an entry, so index i means the same piece in both lists.
            // OnReset pairs them by index.
            setup.startingPositions.clear();
            for (const auto& piece : setup.orderedFoodStack)
                setup.startingPositions.push_back(piece ? piece->transform()->position() : engine::Vector3{});
        }
}

void EndGameScene::OnDestroyed() { GameEvents::hooks.deleteModel = nullptr; }

// Uses the manager's group and not the objectGroup kept here, so it works before an end sequence
// has run.
void EndGameScene::DeleteModel() {
    if (GameManager::currentObjectGroupInstance) GameManager::currentObjectGroupInstance->DeleteObjects();
}

void EndGameScene::BeginEndSequence(GameEvents::FinishState state) {
    UIEndScreen* screen = UIEndScreen::instance.Get();
    if (screen) screen->Show();
    if (state == GameEvents::FinishState::WIN) UINewStickerNotification::SendProgressScreenUpdate();
    EnableActiveStall();
    ShowSkin(HoleSkin::selectedSkin());

    // Sharing ownership keeps the group alive for the later steps, even if GameManager has moved
    // on to another one by then.
    objectGroup = GameManager::currentObjectGroupInstance;
    if (objectGroup && targetPoint && holeSpawnPoint) {
        // The loop over the children of targetPoint further down depends on this move. Physics
        // goes off before the objects are placed in the area, so that the simulation does not push
        // them out of place.
        objectGroup->MoveObjects(targetPoint.Get());
        objectGroup->SetObjectsScale(1.0f);
        objectGroup->EnablePhysics(false);
        objectGroup->MoveObjectsIntoArea(holeSpawnPoint->position(), 0.5f);
        engine::Debug::Log(engine::Format("End Game. Visible Objects = {0} / {1}", objectGroup->numCollectedObjects(),
                                          objectGroup->totalNumObjects()));
        // Collected objects are hidden during play, so the flip shows them and hides the
        // leftovers. The activeSelf test below then picks out the collected ones. The log line
        // above reads its counts before the flip.
        objectGroup->InvertVisibility();
    }

    // The stack starts empty and the confetti off; OnIngredientDT and FinishCustomerQueue bring
    // them back.
    SetActive(confettiEffect, false);
    for (const auto& piece : burgerStacks) SetActive(piece, false);

    if (screen && targetPoint) {
        engine::Transform* target = targetPoint.Get();
        for (std::size_t i = 0; i < target->childCount(); ++i) {
            engine::SceneObject* child = target->GetChild(i)->sceneObject();
            if (!child->activeSelf()) continue;
            // The kind is the object's type id; the copy's name (template name + "(Clone)")
            // stands in only for an object without one.
            GenericObject* object = child->GetComponent<GenericObject>();
            auto kind = screen->objectsByKind.find(object && !object->type.empty() ? object->type : StripClone(child->name));
            // Kinds the screen does not list are passed over and not added, so the screen's own
            // table decides what can appear. It has to hold its kinds by this point.
            if (kind != screen->objectsByKind.end()) kind->second.emplace_back(child);
        }
        screen->CheckForEmptyItems();
        screen->UpdateQuantity(state);
    }

    // Each listed kind starts at 0 so that the mean in OnIngredientDT divides by all of them from
    // the first report. With four kinds, finishing one gives 0.25; without these entries it would
    // give 1.
    ingredientListDT.clear();
    if (screen)
        for (const auto& [kind, objects] : screen->objectsByKind) ingredientListDT[kind] = 0.0f;
    const float share = objectGroup ? objectGroup->numCollectedObjectsDt() : 0.0f;
    // Rounds up, so any share above zero earns at least one piece: 0.42 gives 4.2 and so 5, while
    // 0 gives 0.
    numBurgersToSpawnLiteral = engine::Mathf::CeilToInt(10.0f * share);
}

// Removes what the last end scene created and prepares the stack for the coming round.
// BeginEndSequence and OnIngredientDT use burgerStacks as it is left here and do not choose a
// stall for it themselves.
void EndGameScene::OnReset() {
    for (const auto& coin : coins)
        if (coin) GameUtil::SafeDestroy(coin.Get());
    coins.clear();
    for (const auto& customer : customers)
        if (customer) GameUtil::SafeDestroy(customer.Get());
    customers.clear();
    customersArrived = 0;
    // Physics rests from here until OnEnterGameplay switches it on again.
    engine::Physics::autoSimulation = false;

    // Cleared ahead of the early return, so a level without a stall does not keep the stack of the
    // level before.
    burgerStacks.clear();
    Level* level = LevelDatabase::currentLevel();
    StallSetup* setup = level ? SetupFor(level->foodType) : nullptr;
    if (level && !setup)
        engine::Debug::LogWarning("no stall is set up for the food type " + FoodTypeExtensions::ToCustomString(level->foodType));
    if (LevelCompleteTallly* tally = LevelCompleteTallly::instance.Get()) tally->SetSlider(0.0f);
    if (!setup) return;
    burgerStacks = setup->orderedFoodStack;
    for (std::size_t i = 0; i < burgerStacks.size(); ++i) {
        engine::SceneObject* piece = burgerStacks[i].Get();
        if (!piece) continue;
        // BeginEndSequence hid the pieces and they may have been moved since, so each is shown
        // again and put back at its recorded position.
        piece->SetActive(true);
        if (i < setup->startingPositions.size()) piece->transform()->SetPosition(setup->startingPositions[i]);
    }
}

void EndGameScene::OnEnterGameplay() { engine::Physics::autoSimulation = true; }

// Shows the child skins whose type matches and hides the others. The search includes inactive
// children, because a skin hidden by an earlier call could not be found again otherwise. Without a
// skin the wanted type is NONE, which matches only a child that carries that type.
void EndGameScene::ShowSkin(HoleSkin* skin) {
    const std::string wanted = skin ? skin->type : std::string("NONE");
    for (HoleSkin* s : sceneObject()->GetComponentsInChildren<HoleSkin>(true)) s->sceneObject()->SetActive(s->type == wanted);
}

// The first stall with the food type wins. The pointer leads into the stalls list, so do not keep
// it across a change of that list.
EndGameScene::StallSetup* EndGameScene::SetupFor(FoodType foodType) {
    for (StallSetup& setup : stalls)
        if (setup.foodType == foodType) return &setup;
    return nullptr;
}

// Visits all stalls, so the one from an earlier level is switched off in the same pass. Without a
// current level they are all hidden.
void EndGameScene::EnableActiveStall() {
    Level* level = LevelDatabase::currentLevel();
    for (StallSetup& setup : stalls) SetActive(setup.stall, level && setup.foodType == level->foodType);
}

// The value replaces the kind's earlier progress and is not added to it, so callers pass the total
// reached so far. A name that is not yet in the table joins it and lowers the mean.
void EndGameScene::OnIngredientDT(float dt, const std::string& typeName) {
    ingredientListDT[typeName] = dt;
    float sum = 0.0f;
    for (const auto& [kind, value] : ingredientListDT) sum += value;
    const float mean = ingredientListDT.empty() ? 0.0f : sum / static_cast<float>(ingredientListDT.size());
    // With four kinds, two at 1 and two at 0, the mean is 0.5; for a goal of 5 pieces that is 2.5,
    // rounded up to 3, so indexes 0 to 2 are shown. Once all kinds reach 1, the full goal is
    // shown.
    const int shown = engine::Mathf::CeilToInt(mean * static_cast<float>(numBurgersToSpawnLiteral));
    for (std::size_t i = 0; i < burgerStacks.size(); ++i) SetActive(burgerStacks[i], static_cast<int>(i) < shown);
}

void EndGameScene::AnimateCustomerWalking(GameEvents::FinishState state) {
    const float share = objectGroup ? objectGroup->numCollectedObjectsDt() : 0.0f;
    // The same formula as in BeginEndSequence. Here the number does not limit how many customers
    // come; it only sets which of them pause on arrival.
    const int numBurgersToSpawn = engine::Mathf::CeilToInt(share * 10.0f);
    if (LevelCompleteTallly* tally = LevelCompleteTallly::instance.Get()) tally->SetSlider(0.0f);
    engine::Debug::Log("progress delta: " + engine::ToString(engine::NumberValue::Of(0.1f), "R"));

    // Customers of an earlier call are destroyed first, so a second call in the same round does
    // not leave two queues.
    for (const auto& customer : customers)
        if (customer) GameUtil::SafeDestroy(customer.Get());
    customers.clear();
    customersArrived = 0;

    std::vector<engine::SceneObject*> templates;
    for (const auto& t : customerTemplates)
        if (t) templates.push_back(t.Get());
    SimpleVectorPath* path = pathEnter.Get();
    // Goes straight to the finish instead of just returning; otherwise the round would never reach
    // the level-complete screen.
    if (templates.empty() || !path) {
        engine::Debug::LogWarning("the end scene has no customers or no path: the queue is skipped");
        FinishCustomerQueue(state);
        return;
    }
    const SimpleVectorPath::PositionAndDirection start = path->GetPositionAndDirection(0.0f);
    for (int i = 0; i < kNumCustomers; ++i) {
        // Templates are drawn independently, so the same one can come up several times and one
        // template is enough for the whole queue.
        engine::SceneObject* original = templates[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(templates.size())))];
        engine::SceneObject* customer = engine::Instantiate(original, transform());
        // All customers are created at once but wait hidden at the start of the path until
        // WalkCustomer shows them in turn.
        customer->SetActive(false);
        customer->transform()->SetPosition(start.position);
        // A zero direction has no rotation to look along, so the customer then keeps the one it
        // has.
        if (start.direction.sqrMagnitude() > 0.0f) customer->transform()->SetRotation(engine::Quaternion::LookRotation(start.direction));
        customers.emplace_back(customer);
    }
    WalkCustomer(0, numBurgersToSpawn, state);
}

// Walks one customer and starts the next from the arrival callback, so they come one at a time.
void EndGameScene::WalkCustomer(int index, int numBurgersToSpawn, GameEvents::FinishState state) {
    // Also ends a walk that was still under way when OnReset emptied the list.
    if (index >= static_cast<int>(customers.size())) return;
    engine::SceneObject* customer = customers[static_cast<std::size_t>(index)].Get();
    SimpleVectorPath* path = pathEnter.Get();
    if (!customer || !path) return;
    customer->SetActive(true);
    engine::Ref<EndGameScene> self(this);
    engine::Ref<engine::SceneObject> walker(customer);
    // The callback runs after the walk, when the scene or the customer may be gone. Both are
    // therefore held as references and tested before use.
    path->AnimateObjectAlongPath(customer->transform(), kCustomerSpeed, [self, walker, index, numBurgersToSpawn, state] {
        if (!self) return;
        const bool last = index == kNumCustomers - 1;
        // With a count of 5, customers 0 to 4 get 0.1 seconds and 5 to 9 none. The exception for a
        // failed round changes something only if the count reaches 10, since the last index is 9.
        float delay = index < numBurgersToSpawn ? 0.1f : 0.0f;
        if (state == GameEvents::FinishState::FAIL && last) delay = 0.0f;
        // The delay holds back the animator's speed change alone. The next customer sets off at
        // once, without waiting for this timer.
        SimpleTimer::Create(delay, [walker] {
            if (!walker) return;
            if (engine::Animator* animator = walker->GetComponentInChildren<engine::Animator>(true))
                animator->SetFloat("Speed", 1.0f);
        });
        self->customersArrived += 1;
        // Testing against kNumCustomers works because AnimateCustomerWalking creates exactly that
        // many.
        if (last) self->FinishCustomerQueue(state);
        else self->WalkCustomer(index + 1, numBurgersToSpawn, state);
    });
}

// A win waits one second, shows the confetti and waits one more, two seconds in all. A fail skips
// the first wait and moves on after one. The second step captures only the state, so it does not
// need this scene to exist any longer.
void EndGameScene::FinishCustomerQueue(GameEvents::FinishState state) {
    engine::Ref<EndGameScene> self(this);
    const bool win = state == GameEvents::FinishState::WIN;
    SimpleTimer::Create(win ? 1.0f : 0.0f, [self, win] {
        if (self && win) SetActive(self->confettiEffect, true);
    }).Then(1.0f, [state] {
        if (UIEndScreen* screen = UIEndScreen::instance.Get()) screen->HideInstant();
        Level* level = LevelDatabase::currentLevel();
        if (level) level->SetLevelLiteral(level->levelLiteral() + 1);
        // The new-stall screen needs a win on a level marked lastOne, and the level with index 0
        // is left out. If it is shown, ShowLevelComplete is not called here, and the flow has to
        // continue from that screen.
        if (state == GameEvents::FinishState::WIN && level && level->lastOne && level->levelIndex() != 0 &&
            UIScreenNewStall::instance) {
            UIScreenNewStall::instance->Show();
            return;
        }
        ShowLevelComplete(state);
    });
}

void EndGameScene::ShowLevelComplete(GameEvents::FinishState state) {
    if (GameEvents::state != GameEvents::State::COMPLETE) return;
    if (UILevelCompleteScreen* screen = UILevelCompleteScreen::instance.Get()) {
        screen->Show(state);
        return;
    }
    GameEvents::EnterReset(true);
}

void EndGameScene::AddCoin() {
    if (!coinModel || !holeSpawnPoint) return;
    engine::SceneObject* coin = engine::Instantiate(coinModel.Get(), holeSpawnPoint->position(), engine::Quaternion::identity());
    coin->SetActive(true);
    // A coin model without a body gets one here, since the launch below needs it.
    engine::RigidBody* body = coin->GetComponent<engine::RigidBody>();
    if (!body) body = coin->AddComponent<engine::RigidBody>();
    // The random unit vector tilts the launch: 10 to 12 upward plus at most 1 either way gives a
    // vertical speed between 9 and 13.
    body->SetVelocity(engine::Vector3::up() * engine::Random::Range(10.0f, 12.0f) + engine::Random::onUnitSphere());
    body->SetAngularVelocity(engine::Random::insideUnitSphere() * 20.0f);
    // Recorded so that OnReset can destroy it.
    coins.emplace_back(coin);
}

// Takes the present place of each piece as its starting position and overwrites what was recorded.
// Run it only while the stacks stand as they should look at the start of a round.
void EndGameScene::GenerateStall() {
    for (StallSetup& setup : stalls) {
        setup.type = FoodTypeExtensions::ToCustomString(setup.foodType);
        setup.startingPositions.clear();
        for (const auto& piece : setup.orderedFoodStack)
            setup.startingPositions.push_back(piece ? piece->transform()->position() : engine::Vector3{});
    }
}

// The state of a running round, such as coins, customers, the object group and the progress table,
// is not visited.
void EndGameScene::Fields(engine::FieldVisitor& v) {
    v("holeSpawnPoint", holeSpawnPoint);
    v("targetPoint", targetPoint);
    v("confettiEffect", confettiEffect);
    v("coinModel", coinModel);
    v("customerTemplates", customerTemplates);
    v("pathEnter", pathEnter);
    v("getawayVehicles", getawayVehicles);
    v("stalls", stalls);
    v("burgerStacks", burgerStacks);
    v("numBurgersToSpawnLiteral", numBurgersToSpawnLiteral);
}

// ---- 2. Small scene parts -----------------------------------------------------------------

void VehicleSmokeFXHandler::ToggleSmokeFX(bool on) { SetActive(smokeFX, on); }

void VehicleSmokeFXHandler::Fields(engine::FieldVisitor& v) { v("smokeFX", smokeFX); }

// Copies the panel's visibility each frame. activeInHierarchy is also false when a parent of the
// panel is hidden, so money and gems disappear with it; without a panel they stay hidden.
void WinScreenCoins::OnFrame() {
    const bool shown = winsetupPanel && winsetupPanel->activeInHierarchy();
    SetActive(money, shown);
    SetActive(gems, shown);
}

void WinScreenCoins::Fields(engine::FieldVisitor& v) {
    v("winsetupPanel", winsetupPanel);
    v("money", money);
    v("gems", gems);
}
