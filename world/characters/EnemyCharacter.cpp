/*
 * Registers the enemy component under its direct base, with nothing added.
 */
#include "world/characters/EnemyCharacter.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(EnemyCharacter, Tavik::Core::BaseEnemyCharacter);
