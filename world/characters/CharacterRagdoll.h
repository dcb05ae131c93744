#pragma once
// CharacterRagdoll: the character's physics ragdoll.
//
// For now the module carries what the character chain needs of it: it can be created,
// registered and found through its character's field. It saves nothing.

#include "world/characters/CharacterEntityModule.h"

class CharacterRagdoll : public CharacterEntityModule {};
