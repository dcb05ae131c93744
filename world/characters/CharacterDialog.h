#pragma once
// CharacterDialog: a character's speech and thought bubble.
//
// For now the module carries what the character chain needs of it: it can be created,
// registered and found through its character's field. It saves nothing.

#include "framework/persistence/EntityModule.h"

class CharacterDialog : public Tavik::Core::EntityModule {};
