#pragma once
// EnemyCharacter: the game-level enemy; it adds nothing to its base. Enemy spawners make these.

#include "world/characters/BaseEnemyCharacter.h"

class EnemyCharacter : public Tavik::Core::BaseEnemyCharacter {};
