#pragma once
// GameCharacter: the game-level layer between the character base and the player and AI
// bases. It adds nothing; other code uses it as the common type of any character (interaction
// events, damage dealers, module owners).

#include "world/characters/BaseCharacter.h"

class GameCharacter : public Tavik::Core::BaseCharacter {};
