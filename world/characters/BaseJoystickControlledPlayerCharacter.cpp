/*
 * Turns the held joystick into one step on the ground per frame, applied through the movement
 * component or straight to the transform when there is none. A frozen or dead player leaves the
 * frame before any of this, the height reset included. Turning and teleporting reuse the base
 * player's code, with the same movement component switched off around it.
 */
#include "world/characters/BaseJoystickControlledPlayerCharacter.h"

#include "engine/input/Input.h"
#include "engine/loop/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/scene/CameraUtility.h"

ENGINE_REGISTER(Tavik::Core::BaseJoystickControlledPlayerCharacter, Tavik::Core::BasePlayerCharacter);

namespace Tavik::Core {

namespace {

// The direction on the ground plane: height dropped, normalised when long enough, else zero.
engine::Vector3 Flatten(engine::Vector3 v) {
    // Height goes before the length is taken, so a tilted camera does not slow the player: (0,
    // -0.8, 0.6) becomes (0, 0, 0.6) and then (0, 0, 1).
    v.y = 0.0f;
    const float length = v.magnitude();
    return length > 1e-5f ? v / length : engine::Vector3::zero();
}

}  // namespace

void BaseJoystickControlledPlayerCharacter::Fields(engine::FieldVisitor& v) {
    BasePlayerCharacter::Fields(v);
    v("joystick", joystick);
    v("controller", controller);
}

void BaseJoystickControlledPlayerCharacter::OnCreate() {
    BasePlayerCharacter::OnCreate();
    // The lookup replaces any value the field already held, with none if no movement component is
    // found.
    controller = sceneObject()->GetComponentInChildren<engine::CharacterMover>();
}

void BaseJoystickControlledPlayerCharacter::LookAt(engine::Vector3 target) {
    engine::CharacterMover* mover = controller.Get();
    if (mover) mover->SetEnabled(false);
    BasePlayerCharacter::LookAt(target);
    if (mover) mover->SetEnabled(true);
}

void BaseJoystickControlledPlayerCharacter::Teleport(engine::Vector3 pos) {
    engine::CharacterMover* mover = controller.Get();
    if (mover) mover->SetEnabled(false);
    BasePlayerCharacter::Teleport(pos);
    // Switched on without regard to its earlier state, so a mover that was off before the call is
    // on after it.
    if (mover) mover->SetEnabled(true);
}

void BaseJoystickControlledPlayerCharacter::OnFrame() {
    BasePlayerCharacter::OnFrame();
    if (isFrozen()) return;
    if (const Damageable* hp = health(); hp && hp->isDead()) return;

    // Without a main camera the world axes stand in for the camera's.
    engine::Vector3 forward = engine::Vector3::forward();
    engine::Vector3 right = engine::Vector3::right();
    if (engine::Camera* camera = CameraUtility::mainCamera()) {
        forward = Flatten(camera->transform()->forward());
        right = Flatten(camera->transform()->right());
    }

    engine::Vector3 move = engine::Vector3::zero();
    const bool pressed = engine::Input::GetMouseButton(0) || engine::Input::touchCount() > 0;
    if (pressed) {
        const JoystickSource* stick = joystick.Get();
        const engine::Vector2 axes = stick ? stick->joystickPosition() : engine::Vector2::zero();
        // The length follows how far the stick is pushed. At speed 5 with the stick fully forward
        // it is 5, and a frame of 0.02 seconds gives a step of 5 x 0.02 x 5 = 0.5 units.
        move = forward * speed() * axes.y + right * speed() * axes.x;
    }

    // Speed counts a second time here on purpose: the game's speeds are tuned for a distance
    // per second that grows with the square of speed.
    const engine::Vector3 step = move * engine::Time::deltaTime() * speed();
    if (engine::CharacterMover* mover = controller.Get()) {
        mover->Move(step);
    } else {
        transform()->SetPosition(transform()->position() + step);
    }
    // Read back after the move instead of worked out from step, so x and z keep what the mover
    // really did.
    const engine::Vector3 moved = transform()->position();
    transform()->SetPosition(engine::Vector3(moved.x, 0.0f, moved.z));
}

}  // namespace Tavik::Core
