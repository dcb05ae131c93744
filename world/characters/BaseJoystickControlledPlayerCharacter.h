#pragma once
// BaseJoystickControlledPlayerCharacter: the player moved each frame on the ground plane,
// relative to the main camera, by the on-screen joystick. The game's player derives from it.
//
// Each frame, unless frozen or dead: the camera's forward and right are flattened to the
// ground (normalised when longer than 1e-5, else zero); while the primary pointer is held,
//     move = forward x speed x joystick.y + right x speed x joystick.x
// and the movement component moves by move x frame time x speed. Speed enters twice, so the
// distance per second grows with the square of speed: the game's tuning of the hole's speed
// is built on that, and it is kept. The height is set to 0 after every move; the movement
// neither turns the character nor applies gravity.
//
// The per-frame path allocates nothing.

#include "engine/core/Ref.h"
#include "engine/physics/CharacterMover.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/characters/JoystickSource.h"

namespace Tavik::Core {

class BaseJoystickControlledPlayerCharacter : public BasePlayerCharacter {
public:
    // The on-screen joystick, set in the scene; no code sets it. None reads as (0, 0).
    engine::Ref<JoystickSource> joystick;
    // The character movement component, the first one among the children; taken at creation.
    engine::Ref<engine::CharacterMover> controller;

    void Fields(engine::FieldVisitor& v) override;

    // The player's creation, then the movement component is looked up.
    void OnCreate() override;
    // As the player's, with the movement component's collision off for the change.
    void LookAt(engine::Vector3 target) override;
    void Teleport(engine::Vector3 pos) override;
    void OnFrame() override;
};

}  // namespace Tavik::Core
