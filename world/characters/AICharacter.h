#pragma once
// AICharacter: the game-level AI character; it adds nothing to its base.

#include "world/characters/BaseAICharacter.h"

class AICharacter : public Tavik::Core::BaseAICharacter {};
