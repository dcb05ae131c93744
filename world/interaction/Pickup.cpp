/*
 * Carries a pickup through its common life: start, expiry, collection, arrival and loose physics.
 * Collection by a player and by game code meet in TryToCollect, which checks the state and then
 * calls the virtual OnCollect; expiry can call OnCollect directly. Arrival is a separate step, as
 * the pickup may still be flying when it counts as collected. Flags are set before callbacks run,
 * so a callback that calls back in finds the new state.
 */
#include "world/interaction/Pickup.h"

#include <cmath>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Random.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/animation/GameSettings.h"
#include "framework/runtime/CInvoker.h"
#include "framework/runtime/SimpleAnimation.h"
#include "world/characters/BasePlayerCharacter.h"

ENGINE_REGISTER(Pickup, Tavik::Core::DynamicInteractionEntity);

std::span<const engine::EnumEntry> EnumNamesOf(Pickup::ExpiryMode) {
    static constexpr engine::EnumEntry names[] = {{"DESTROY", 0}, {"GIVE_TO_PLAYER", 1}, {"DO_NOTHING", 2}};
    return names;
}

Pickup::~Pickup() = default;

void Pickup::Fields(engine::FieldVisitor& v) {
    DynamicInteractionEntity::Fields(v);
    v("modelParent", modelParent);
    v("isCollected", isCollected);
    v("isCollectible", isCollectible);
    v("hasPhysics", hasPhysics);
    v("model", model);
}

void Pickup::OnStart() { StartPickup(); }

bool Pickup::StartPickup() {
    // TryToCollect can start the pickup before its regular start. The later call must do nothing,
    // or the zone would be subscribed to and the expiry scheduled twice.
    if (started_) return false;
    started_ = true;
    DynamicInteractionEntity::OnStart();
    // Without a numeric expiry nothing is scheduled. With expiry 30 and expiryMode 1, the call
    // after 30 seconds gives the pickup to the local player.
    if (data.is_object() && data.contains("expiry") && data["expiry"].is_number()) {
        const auto mode = static_cast<ExpiryMode>(data.value("expiryMode", 0));
        const float seconds = data["expiry"].get<float>();
        engine::Ref<Pickup> self(this);
        Tavik::Core::CInvoker::InvokeDelayed(
            [self, mode] {
                if (Pickup* pickup = self.Get()) {
                    // The mode read at the start is written back, so a change to the data in the
                    // meantime does not alter the outcome.
                    pickup->data["expiryMode"] = static_cast<int>(mode);
                    pickup->Expire();
                }
            },
            seconds);
    }
    if (onInitialize) onInitialize();
    return true;
}

void Pickup::Expire() {
    // A collected pickup does not expire, and onExpired is not raised for it.
    if (isCollected) return;
    if (onExpired) onExpired();
    switch (static_cast<ExpiryMode>(data.value("expiryMode", 0))) {
        case ExpiryMode::GIVE_TO_PLAYER: {
            GameCharacter* player = Tavik::Core::BasePlayerCharacter::localPlayer.Get();
            // OnCollect is called directly here, so isCollectible plays no part and Accepts has to
            // be asked at this point.
            if (!player || !Accepts(player)) {
                engine::Debug::LogWarning("A pickup expired with no local player to receive it and was destroyed");
                engine::Destroy(sceneObject());
                return;
            }
            OnCollect(player, nullptr);
            break;
        }
        case ExpiryMode::DESTROY:
            engine::Destroy(sceneObject());
            break;
        case ExpiryMode::DO_NOTHING:
            break;
    }
}

bool Pickup::Accepts(GameCharacter* player) const { return player != nullptr; }

bool Pickup::TryToCollect(GameCharacter* player) { return TryToCollect(player, nullptr); }

bool Pickup::TryToCollect(GameCharacter* player, engine::Transform* receivePosition) {
    // A refusal here or by Accepts returns false without marking the pickup, so it can be tried
    // again.
    if (!isCollectible || isCollected || !player) return false;
    // A pickup sent in the frame it was made has not started yet: it reads its data first.
    if (!started_) OnStart();
    if (!Accepts(player)) return false;
    OnCollect(player, receivePosition);
    return true;
}

void Pickup::OnCollect(GameCharacter* player, engine::Transform*) {
    // Set before onPickup, so a listener that tries to collect the same pickup again gets false.
    isCollected = true;
    if (onPickup) onPickup(player);
}

void Pickup::PlayCollectAnimation(engine::Transform* target, Callback callback) {
    engine::Transform* self = transform();
    // Multiplying from the left turns about the world's up axis, whatever the pickup's tilt. An
    // upright pickup with a heading of 30 degrees ends at 210.
    const engine::Quaternion turned = engine::Quaternion::AngleAxis(180.0f, engine::Vector3::up()) * self->rotation();
    Tavik::Core::SimpleAnimation::AnimatePositionRotationHeightCurve(
        1.5f, self, target, turned, 2.0f, std::move(callback), Tavik::Core::SimpleAnimation::TimeStep::SMOOTH);
}

void Pickup::SetModel(engine::SceneObject* newModel, float scale) {
    model = newModel;
    if (!newModel) return;
    // Without a modelParent the model hangs directly under the pickup.
    engine::Transform* parent = modelParent ? modelParent.Get() : transform();
    newModel->transform()->SetParent(parent, false);
    // The model's own scale counts too: a local scale of 0.5 with `scale` 2 gives 1.
    newModel->transform()->SetLocalScale(newModel->transform()->localScale() * scale);
}

void Pickup::SetCollectible(bool collectible) {
    // The flag is set before the zone, because switching a zone on can begin an interaction with a
    // player already inside, and TryToCollect then reads the flag.
    isCollectible = collectible;
    if (Tavik::Core::BaseInteraction* zone = interactionPoint.Get()) zone->SetInteractible(collectible);
}

void Pickup::SendToCharacter(GameCharacter* character, Callback callback) {
    SendToCharacter(character, character ? character->transform() : nullptr, std::move(callback));
}

void Pickup::SendToCharacter(GameCharacter* character, engine::Transform* sendToPosition, Callback callback) {
    // Callback and target are stored before SetCollectible and TryToCollect, since either call can
    // lead to the collection that uses them.
    if (callback) AddArrivalCallback(std::move(callback));
    sendTarget_ = sendToPosition ? sendToPosition : (character ? character->transform() : nullptr);
    SetCollectible(true);
    TryToCollect(character, sendToPosition);
}

void Pickup::AddArrivalCallback(Callback callback) {
    if (!callback) return;
    if (arrived_) {
        callback();
        return;
    }
    arrivalCallbacks_.push_back(std::move(callback));
}

void Pickup::RaiseArrival() {
    if (arrived_) return;
    // Set before the calls, so a completion added by one of them runs at once and does not touch
    // the list being walked.
    arrived_ = true;
    std::vector<Callback> callbacks = std::move(arrivalCallbacks_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    arrivalCallbacks_.clear();
    for (Callback& callback : callbacks) callback();
}

engine::RigidBody* Pickup::AddPhysics(float randomForce, float randomTorque, int layer) {
    // The early return keeps a second call from adding another collider and another push.
    if (hasPhysics) return nullptr;
    engine::SceneObject* shown = model.Get();
    if (!shown) {
        engine::Debug::LogError("Can't add mesh collider physics to the pickup since there is no model set");
        return nullptr;
    }
    // A negative layer stands for the debris layer of the settings.
    if (layer < 0) layer = GameSettings::instance()->layerDebris;
    shown->SetLayer(layer);
    auto* collider = shown->AddComponent<engine::MeshCollider>();
    if (auto* filter = shown->GetComponentInChildren<engine::MeshFilter>(true)) {
        if (const engine::Mesh* mesh = filter->sharedMesh().get()) collider->SetPoints(mesh->vertices());
    }
    return FinishPhysics(randomForce, randomTorque);
}

engine::RigidBody* Pickup::AddPhysicsSphere(float radius, float randomForce, float randomTorque, int layer) {
    if (hasPhysics) return nullptr;
    if (layer < 0) layer = GameSettings::instance()->layerDebris;
    engine::SceneObject* holder = engine::SceneObject::Create("Collider", transform());
    holder->transform()->SetLocalPosition(engine::Vector3::zero());
    holder->transform()->SetLocalRotation(engine::Quaternion::identity());
    holder->SetLayer(layer);
    auto* sphere = holder->AddComponent<engine::SphereCollider>();
    sphere->SetRadius(radius);
    engine::RigidBody* body = FinishPhysics(randomForce, randomTorque);
    // The ground is taken to be at height 0. With radius 0.5, a centre at 0.2 is raised by 0.5 to
    // 0.7, while a centre at 0.5 stays.
    if (sphere->bounds().center.y < radius)
        transform()->SetPosition(transform()->position() + engine::Vector3{0, radius, 0});
    return body;
}

engine::RigidBody* Pickup::FinishPhysics(float randomForce, float randomTorque) {
    engine::RigidBody* body = GetComponent<engine::RigidBody>();
    // The body belongs to the pickup itself, not to the model or the collider's holder, so the
    // whole object moves. An existing body is reused and made non-kinematic.
    if (!body) body = sceneObject()->AddComponent<engine::RigidBody>();
    body->SetIsKinematic(false);
    if (randomForce > 0) {
        engine::Vector3 d = engine::Random::onUnitSphere();
        d.y = 0;
        // Flattening shortens the vector, so it is brought back to length 1. A nearly vertical one
        // has no usable heading, and the push then goes straight up.
        d = d.magnitude() > 1e-5f ? d.normalized() : engine::Vector3::zero();
        const float s = engine::Random::Range(2.0f, 3.0f);
        const float u = engine::Random::Range(4.5f, 6.0f);
        // VelocityChange ignores mass. A randomForce of 1 gives 2 to 3 sideways and 4.5 to 6
        // upwards, and 2 doubles both; zero or less gives no push.
        body->AddForce({d.x * s * randomForce, u * randomForce, d.z * s * randomForce},
                       engine::ForceMode::VelocityChange);
    }
    if (randomTorque != 0) {
        const engine::Vector3 axis = engine::Random::onUnitSphere();
        body->AddTorque(axis * engine::Random::Range(2.0f, 3.0f) * randomTorque, engine::ForceMode::Force);
    }
    hasPhysics = true;
    return body;
}
