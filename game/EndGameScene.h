#pragma once
// EndGameScene: the scene of the end sequence. Here: what the round needs of it: it clears
// the previous round's objects when the game returns to the menu with the model to be
// destroyed, it holds the physics still in the menu (automatic simulation off at every reset,
// on again when a round starts), and when a round ends it hands over to the level-complete
// screen after a short pause (the animated sequence of stalls and customers plays here on a
// phone).

#include "engine/scene/Component.h"

class EndGameScene : public engine::Component {
public:
    void OnCreate() override;
    void OnDestroyed() override;
    // Destroys every copy of the current object group; nothing without one.
    void DeleteModel();
    void BeginEndSequence(int finishState);

    // Seconds between the end of a round and the level-complete screen.
    float endPause = 1.0f;
    void Fields(engine::FieldVisitor& v) override;
};
