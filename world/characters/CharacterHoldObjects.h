#pragma once
// CharacterHoldObjects: an object held between the character's two hands.
//
// For now the module carries what the character chain needs of it: it can be created,
// registered and found through its character's field. It saves nothing.

#include "world/characters/CharacterEntityModule.h"

class CharacterHoldObjects : public CharacterEntityModule {};
