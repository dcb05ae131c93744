#pragma once
// CharacterActivities: objects of a character switched on and off by an id, and its AI jobs.
//
// For now the module carries what the character chain needs of it: it can be created,
// registered and found through its character's field. It saves nothing.

#include "framework/persistence/EntityModule.h"

class CharacterActivities : public Tavik::Core::EntityModule {};
