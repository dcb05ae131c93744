#pragma once
// EndGameScene: the scene of the end sequence. Here: what the round needs of it: it clears
// the previous round's objects when the game returns to the menu with the model to be
// destroyed, and it holds the physics still in the menu (automatic simulation off at every
// reset, on again when a round starts).

#include "engine/scene/Component.h"

class EndGameScene : public engine::Component {
public:
    void OnCreate() override;
    void OnDestroyed() override;
    // Destroys every copy of the current object group; nothing without one.
    void DeleteModel();
};
