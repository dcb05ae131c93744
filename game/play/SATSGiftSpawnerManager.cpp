/*
 * Keeps at most one gift in the world, driven by the reset event. OnCreate subscribes to that
 * event before OnStart raises the first reset, and OnStart also loads the frequency from remote
 * configuration. Each reset destroys the previous gift, compares the persistent attempt count with
 * the frequency and, once it is reached, places a new gift and starts the count again.
 */
#include "game/play/SATSGiftSpawnerManager.h"

#include <memory>

#include "engine/math/Random.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Objects.h"
#include "framework/runtime/CInvoker.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/content/Level.h"
#include "services/RemoteConfigManager.h"


ENGINE_REGISTER(SATSGiftSpawnerManager, engine::Component);

using TavikRemoteConfig::RemoteConfigManager;

void SATSGiftSpawnerManager::OnCreate() { GameEvents::onReset.Add(this, [this] { OnReset(); }); }

void SATSGiftSpawnerManager::OnStart() {
    if (RemoteConfigManager::IsRemoteConfigReady()) {
        GetRemoteParameters();
    } else {
        engine::Ref<SATSGiftSpawnerManager> self(this);
        RemoteConfigManager::onRemoteConfigFetched.Add(this, [self] {
            if (self) self->GetRemoteParameters();
        });
    }
    GameManager* manager = GameManager::instance();
    if (manager && !manager->isSetUp()) {
        // One reset, after the manager's set-up (which makes the first one itself).
        auto subscription = std::make_shared<engine::Subscription>();
        *subscription = GameManager::onSetUpComplete.Add(this, [subscription] {
            // The handler is built before Add returns its subscription, so a shared holder lets it
            // look that up and remove itself when it first runs.
            GameManager::onSetUpComplete.Remove(*subscription);
            GameEvents::EnterReset(true);
        });
        return;
    }
    GameEvents::EnterReset(true);
}

void SATSGiftSpawnerManager::GetRemoteParameters() { SpawnData(); }

void SATSGiftSpawnerManager::SpawnData() {
    auto [found, value] = RemoteConfigManager::GetParameter("SATS_GIFT_ATTEMPT_FREQUENCY", 3);
    // A missing parameter schedules another try in one second; attemptFrequency still takes the
    // value returned with the miss.
    if (!found) {
        engine::Ref<SATSGiftSpawnerManager> self(this);
        Tavik::Core::CInvoker::InvokeDelayed(
            [self] {
                if (self) self->SpawnData();
            },
            1.0f);
    }
    attemptFrequency = static_cast<float>(value);
}

void SATSGiftSpawnerManager::OnReset() {
    if (initGift) engine::Destroy(initGift.Get());
    initGift = nullptr;
    // With a frequency of 3, counts 0 to 2 stop here and 3 goes on.
    if (static_cast<float>(GameEvents::persistentAttempts()) < attemptFrequency) return;
    Level* level = GameManager::currentLevel();
    if (!level) return;
    std::vector<engine::Transform*> markers;
    for (const auto& marker : level->SATsGiftPotentialSpawnMarkers)
        if (marker) markers.push_back(marker.Get());
    if (markers.empty() || !giftTemplate) return;
    // Zeroed only after the marker and template checks, so a level without markers keeps its count
    // for the next reset.
    GameEvents::SetPersistentAttempts(0);
    engine::Transform* marker = markers[engine::Random::Range(0, static_cast<int>(markers.size()))];
    engine::SceneObject* gift = engine::Instantiate(giftTemplate.Get(), marker);
    if (!gift) return;
    // Done while the gift is still the marker's child, which puts it on the marker; after the
    // detach, zero would mean the world origin.
    gift->transform()->SetLocalPosition(engine::Vector3::zero());
    gift->transform()->SetParent(nullptr, true);
    initGift = gift;
    if (auto* body = gift->GetComponent<engine::RigidBody>()) body->SetIsKinematic(false);
}

void SATSGiftSpawnerManager::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("giftTemplate", giftTemplate);
    v("attemptFrequency", attemptFrequency);
    v("initGift", initGift);
}
