// The joystick player: movement relative to the camera while the pointer is held, the speed
// that counts twice, the ground height, and what stops it (frozen, dead).

#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/ScriptedInputSource.h"
#include "engine/render/Camera.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/BaseJoystickControlledPlayerCharacter.h"

namespace worldtest {
namespace {

using Tavik::Core::BaseJoystickControlledPlayerCharacter;

// A joystick that reports whatever the test sets.
struct FixedJoystick : Tavik::Core::JoystickSource {
    engine::Vector2 position;
    engine::Vector2 joystickPosition() const override { return position; }
};

class BaseJoystickControlledPlayerCharacterTest : public CharacterFixture {
protected:
    BaseJoystickControlledPlayerCharacterTest() {
        engine.SetInputSource(&input);
        cameraObject = engine::SceneObject::Create("Camera");
        cameraObject->tag = "MainCamera";
        cameraObject->AddComponent<engine::Camera>();
        // Looking along +z, tilted down 45 degrees, as a follow camera does.
        cameraObject->transform()->SetRotation(engine::Quaternion::Euler(45, 0, 0));
        stick = engine::SceneObject::Create("Joystick")->AddComponent<FixedJoystick>();
    }
    ~BaseJoystickControlledPlayerCharacterTest() override { engine.SetInputSource(nullptr); }

    // A player with a movement capsule on a child; `speed` is its base speed.
    BaseJoystickControlledPlayerCharacter* MakePlayer(float baseSpeed = 5.0f) {
        engine::SceneObject* object = engine::SceneObject::Create("hole");
        engine::SceneObject* body = engine::SceneObject::Create("Body", object->transform());
        body->AddComponent<engine::CharacterMover>();
        return Make<BaseJoystickControlledPlayerCharacter>(
            "hole",
            [&](BaseJoystickControlledPlayerCharacter& p) {
                p.joystick = stick;
                p.baseSpeed = baseSpeed;
            },
            object);
    }
    void Hold() { input.Press({100, 100}); }

    engine::ScriptedInputSource input;
    engine::SceneObject* cameraObject = nullptr;
    FixedJoystick* stick = nullptr;
};

TEST_F(BaseJoystickControlledPlayerCharacterTest, ItMovesAlongTheFlattenedCameraAxesByTheSquareOfItsSpeed) {
    // The mover on a child moves the child; the test's player carries its mover on itself so
    // the character's own position follows.
    engine::SceneObject* object = engine::SceneObject::Create("hole");
    object->AddComponent<engine::CharacterMover>();
    auto* player = Make<BaseJoystickControlledPlayerCharacter>(
        "hole", [&](BaseJoystickControlledPlayerCharacter& p) { p.joystick = stick; }, object);
    ASSERT_TRUE(player->controller);
    stick->position = {0, 1};
    Hold();
    engine.RunFrames(60, 1.0f / 60.0f);
    // speed 5, entering twice: 25 units per second along the camera's flattened forward (+z).
    EXPECT_NEAR(player->transform()->position().z, 25.0f, 0.3f);
    EXPECT_NEAR(player->transform()->position().x, 0.0f, 1e-4f);
    EXPECT_EQ(player->transform()->position().y, 0.0f);
}

TEST_F(BaseJoystickControlledPlayerCharacterTest, DoublingTheSpeedQuadruplesTheDistance) {
    // Kept on purpose: the hole's tuning relies on the distance per second growing with the
    // square of its speed.
    float distance[2] = {};
    for (int i = 0; i < 2; ++i) {
        engine::SceneObject* object = engine::SceneObject::Create("hole");
        auto* player = Make<BaseJoystickControlledPlayerCharacter>(
            "hole",
            [&](BaseJoystickControlledPlayerCharacter& p) {
                p.joystick = stick;
                p.baseSpeed = i == 0 ? 2.0f : 4.0f;
            },
            object);
        stick->position = {1, 0};
        Hold();
        engine.RunFrames(30, 1.0f / 60.0f);
        distance[i] = player->transform()->position().x;
        engine::DestroyImmediate(object);
    }
    EXPECT_NEAR(distance[0], 2.0f, 1e-3f);  // 2 x 2 x 0.5 s
    EXPECT_NEAR(distance[1] / distance[0], 4.0f, 1e-3f);
}

TEST_F(BaseJoystickControlledPlayerCharacterTest, WithThePointerReleasedNothingMovesWhateverTheJoystickSays) {
    engine::SceneObject* object = engine::SceneObject::Create("hole");
    auto* player = Make<BaseJoystickControlledPlayerCharacter>(
        "hole", [&](BaseJoystickControlledPlayerCharacter& p) { p.joystick = stick; }, object);
    player->transform()->SetPosition({1, 3, 1});
    stick->position = {1, 1};
    engine.RunFrames(10, 1.0f / 60.0f);
    // Not moved, but put on the ground.
    EXPECT_EQ(player->transform()->position(), engine::Vector3(1, 0, 1));
}

TEST_F(BaseJoystickControlledPlayerCharacterTest, ACameraLookingStraightDownLeavesOnlyTheRightAxis) {
    cameraObject->transform()->SetRotation(engine::Quaternion::Euler(90, 0, 0));
    engine::SceneObject* object = engine::SceneObject::Create("hole");
    auto* player = Make<BaseJoystickControlledPlayerCharacter>(
        "hole", [&](BaseJoystickControlledPlayerCharacter& p) { p.joystick = stick; }, object);
    stick->position = {0.5f, 1};
    Hold();
    engine.RunFrames(60, 1.0f / 60.0f);
    EXPECT_NEAR(player->transform()->position().x, 12.5f, 0.2f);  // 5 x 5 x 0.5
    EXPECT_NEAR(player->transform()->position().z, 0.0f, 1e-3f);
}

TEST_F(BaseJoystickControlledPlayerCharacterTest, AFrozenOrDeadPlayerNeitherMovesNorIsPutOnTheGround) {
    for (bool dead : {false, true}) {
        // The dead one plays a two-second death clip, so it stays dead through the frame.
        engine::SceneObject* object = dead ? MakeRig("hole") : engine::SceneObject::Create("hole");
        auto* player = Make<BaseJoystickControlledPlayerCharacter>(
            "hole", [&](BaseJoystickControlledPlayerCharacter& p) { p.joystick = stick; }, object);
        engine.RunFrames(1, 1.0f / 60.0f);
        player->transform()->SetPosition({0, 2, 0});
        if (dead) {
            player->health()->TakeDamage(1000);
        } else {
            player->SetFrozen(true);
        }
        stick->position = {1, 1};
        Hold();
        engine.RunFrames(1, 1.0f / 60.0f);
        EXPECT_EQ(player->transform()->position(), engine::Vector3(0, 2, 0)) << (dead ? "dead" : "frozen");
        input.Release();
        engine::DestroyImmediate(object);
    }
}

TEST_F(BaseJoystickControlledPlayerCharacterTest, TeleportAndLookAtGoPastTheMoversCollision) {
    auto* player = MakePlayer();
    engine::CharacterMover* mover = player->controller.Get();
    ASSERT_NE(mover, nullptr);
    player->Teleport({10, 0, -4});
    EXPECT_EQ(player->transform()->position(), engine::Vector3(10, 0, -4));
    EXPECT_TRUE(mover->enabled());
    player->LookAt({10, 0, 4});
    EXPECT_NEAR(player->transform()->forward().z, 1.0f, 1e-5f);
    EXPECT_TRUE(mover->enabled());
}

}  // namespace
}  // namespace worldtest
