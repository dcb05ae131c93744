#include "world/characters/BasePlayerCharacter.h"

#include "engine/math/Quaternion.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "world/interaction/UIResourceInventoryDisplay.h"

ENGINE_REGISTER(Tavik::Core::BasePlayerCharacter, GameCharacter);

namespace Tavik::Core {

void BasePlayerCharacter::Fields(engine::FieldVisitor& v) {
    GameCharacter::Fields(v);
    v("frozenMarker", frozenMarker);
    v("spawnPosition", spawnPosition);
    v("respawnGraceSeconds", respawnGraceSeconds);
}

void BasePlayerCharacter::OnCreate() {
    localPlayer = this;
    spawnPosition = transform()->position();
    BaseCharacter::OnCreate();
}

void BasePlayerCharacter::OnStart() {
    BaseCharacter::OnStart();
    // The scene's on-screen resource list, inactive ones included, shows this player's backpack.
    if (auto* list = engine::FindObjectOfType<UIResourceInventoryDisplay>(true))
        list->SetInventory(resourceInventory.Get());
    // The queue is swapped out first, so an action that queues another one never changes the
    // list being walked (the new one runs at once, as the player now exists).
    std::vector<std::function<void()>> waiting;
    waiting.swap(_DoWhenLocalPlayerExists());
    engine::Ref<BasePlayerCharacter> self(this);
    for (std::function<void()>& action : waiting) {
        if (!self) {
            // The player went away during an action: the rest wait for the next player.
            _DoWhenLocalPlayerExists().push_back(std::move(action));
            continue;
        }
        action();
    }
}

void BasePlayerCharacter::LookAt(engine::Vector3 target) {
    const engine::Vector3 own = transform()->position();
    engine::Vector3 direction(target.x - own.x, 0.0f, target.z - own.z);
    const float length = direction.magnitude();
    direction = length > 1e-5f ? direction / length : engine::Vector3::zero();
    transform()->SetRotation(engine::Quaternion::LookRotation(direction, engine::Vector3::up()));
}

void BasePlayerCharacter::Teleport(engine::Vector3 pos) {
    transform()->SetPosition(pos);
}

void BasePlayerCharacter::OnDeath() {
    const std::uint64_t death = ++deathCount_;
    engine::Ref<BasePlayerCharacter> self(this);
    auto respawnIfStillThisDeath = [self, death] {
        if (BasePlayerCharacter* player = self.Get(); player && player->deathCount_ == death)
            player->Respawn();
    };

    PlayDeathAnimation(respawnIfStillThisDeath, respawnGraceSeconds);
}

void BasePlayerCharacter::SetFrozen(bool frozen, std::optional<engine::Vector3> lookAtWorldPosition) {
    BaseCharacter::SetFrozen(frozen, lookAtWorldPosition);
    if (engine::SceneObject* marker = frozenMarker.Get()) marker->SetActive(frozen);
}

void BasePlayerCharacter::OnAppQuit() {
    Save();
}

void BasePlayerCharacter::OnAppPause(bool paused) {
    if (paused) Save();
}

void BasePlayerCharacter::OnAppFocus(bool focused) {
    if (!focused) Save();
}

void BasePlayerCharacter::Respawn() {
    Damageable* hp = health();
    if (!hp || !hp->isDead()) return;
    Teleport(spawnPosition);
    hp->SetHealth(baseHealth);
}

}  // namespace Tavik::Core
