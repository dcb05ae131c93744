/*
 * Makes at most one enemy per call of Produce and answers which enabled spawner lies nearest to a
 * point. Produce looks for a template and a free slot before it copies anything, then switches the
 * copy on, wires its death, places it, stores it and announces it last. The item slots and the
 * onProduce event come from the base controller. The static list `objects` is shared by the
 * spawners: the enable and disable hooks maintain it and FindNearest reads it.
 */
#include "world/spawning/EnemySpawner.h"

#include <algorithm>
#include <limits>

#include "engine/math/Random.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/persistence/Damageable.h"

ENGINE_REGISTER(Tavik::Core::EnemySpawner, Tavik::Core::Entity);

namespace Tavik::Core {

void EnemySpawner::Fields(engine::FieldVisitor& v) {
    BaseSpawnController<EnemyCharacter>::Fields(v);
    v("enemies", enemies);
}

void EnemySpawner::OnStart() { isProductionEnabled = true; }

void EnemySpawner::OnEnabled() {
    // Removing this spawner before adding it keeps it listed once even when it is enabled twice in
    // a row; entries whose spawner is gone leave in the same pass.
    std::erase_if(objects, [this](const engine::Ref<EnemySpawner>& s) { return !s || s.Get() == this; });
    objects.emplace_back(this);
}

void EnemySpawner::OnDisabled() {
    std::erase_if(objects, [this](const engine::Ref<EnemySpawner>& s) { return !s || s.Get() == this; });
}

EnemyCharacter* EnemySpawner::Produce() {
    if (debug) engine::Debug::Log(">> Production");
    if (matchAnimationToProduction) SetDeltaAnimationTime();
    // Unset entries are left out before the draw, so the random index can't land on one: A, none,
    // B gives a draw of 0 or 1 over A and B.
    std::vector<engine::SceneObject*> templates;
    for (const auto& enemy : enemies)
        if (enemy) templates.push_back(enemy.Get());
    if (templates.empty()) {
        if (!noTemplatesLogged_) {
            noTemplatesLogged_ = true;
            engine::Debug::LogError(engine::Format("Enemy spawner '{0}' has no enemy templates to copy", name()));
        }
        return nullptr;
    }
    // The slot is looked up before the copy is made, so a full controller returns with nothing to
    // destroy.
    const int index = firstFreeItemSlot();
    if (index < 0) return nullptr;
    engine::SceneObject* copy =
        engine::Instantiate(templates[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(templates.size())))]);
    if (engine::Scene* own = sceneObject()->scene()) engine::SceneManager::MoveObjectToScene(copy, *own);
    // Templates wait switched off in the scene; the copy is a live enemy.
    copy->SetActive(true);
    auto* enemy = copy->GetComponent<EnemyCharacter>();
    if (!enemy) {
        engine::Debug::LogError(engine::Format("Enemy spawner '{0}': the template '{1}' holds no enemy character",
                                               name(), copy->name));
        engine::Destroy(copy);
        return nullptr;
    }
    // An enemy without health gets no death handler, so nothing here frees its slot when it dies.
    if (Damageable* health = enemy->health()) {
        engine::Ref<EnemyCharacter> weakEnemy(enemy);
        health->onDeath.Add(this, [this, weakEnemy] { OnItemDestroyed(weakEnemy.Get()); });
    }
    enemy->Teleport(transform()->position());
    SetItemSlot(index, enemy);
    // Listeners run last, when the enemy is already active, in place and in its slot.
    onProduce.Invoke(enemy);
    return enemy;
}

EnemySpawner* EnemySpawner::FindNearest(engine::Vector3 target) {
    EnemySpawner* nearest = nullptr;
    // Starting from infinity lets the first finite distance win; squared distances 9, 4, 4 then
    // return the second spawner.
    float best = std::numeric_limits<float>::infinity();
    for (const auto& spawner : objects) {
        if (!spawner) continue;
        const float distance = (spawner->transform()->position() - target).sqrMagnitude();
        if (distance < best) {
            best = distance;
            nearest = spawner.Get();
        }
    }
    return nearest;
}

}  // namespace Tavik::Core
