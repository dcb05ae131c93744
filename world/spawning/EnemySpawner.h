#pragma once
// EnemySpawner: a spawn controller whose items are enemy characters, copied from a random
// template into the spawner's scene and teleported to it. An enemy's death frees its slot.
// The enabled spawners are listed in `objects`, in the order they were enabled.
//
// A spawner without templates says so once and produces nothing.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "world/characters/EnemyCharacter.h"
#include "world/spawning/BaseSpawnController.h"

namespace engine {
class SceneObject;
}

namespace Tavik::Core {

class EnemySpawner : public BaseSpawnController<EnemyCharacter> {
public:
    std::vector<engine::Ref<engine::SceneObject>> enemies;
    static inline std::vector<engine::Ref<EnemySpawner>> objects;

    void Fields(engine::FieldVisitor& v) override;
    void OnStart() override;
    void OnEnabled() override;
    void OnDisabled() override;

    EnemyCharacter* Produce() override;

    // The enabled spawner nearest to the point (squared distance; the first enabled of equal
    // ones); none when no spawner is enabled.
    static EnemySpawner* FindNearest(engine::Vector3 target);

private:
    bool noTemplatesLogged_ = false;
};

}  // namespace Tavik::Core
