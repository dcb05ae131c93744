// Held objects: holding and releasing, the hand-weight fades (also interleaved), and a
// character without hands to hold with.

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Transform.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/CharacterHoldObjects.h"
#include "world/characters/GameCharacter.h"
#include "world/characters/IKHands.h"

namespace worldtest {
namespace {

class CharacterHoldObjectsTest : public CharacterFixture {
protected:
    // A character on a rig whose IKHands has attach points at (-1, 3, 0) and (1, 3, 0), or no
    // IKHands at all.
    CharacterHoldObjects* MakeHolder(bool withHands = true) {
        engine::SceneObject* rig = MakeRig("Holder");
        if (withHands) hands = AddHands(rig);
        character = Make<GameCharacter>("npc", [](GameCharacter&) {}, rig);
        Frames(1);  // started: the animation is known and the module has found its hands
        return character->holdObjects.Get();
    }
    float Weight() const { return hands->leftHandPositionWeight; }
    bool AllWeightsAre(float w) const {
        return hands->leftHandPositionWeight == w && hands->leftHandRotationWeight == w &&
               hands->rightHandPositionWeight == w && hands->rightHandRotationWeight == w;
    }

    GameCharacter* character = nullptr;
    IKHands* hands = nullptr;
};

TEST_F(CharacterHoldObjectsTest, HoldingParentsTheObjectBetweenTheHandsAndFadesTheHandsIn) {
    CharacterHoldObjects* holder = MakeHolder();
    ASSERT_EQ(holder->ik.Get(), hands);
    engine::SceneObject* box = engine::SceneObject::Create("Box");
    box->transform()->SetPosition({5, 0, 5});
    character->transform()->SetPosition({10, 0, 0});

    holder->HoldObject(box);
    EXPECT_TRUE(holder->isHoldingObject());
    EXPECT_EQ(box->transform()->parent(), character->transform());
    EXPECT_EQ(box->transform()->position(), engine::Vector3(10, 2.5f, 0));
    EXPECT_TRUE(hands->isActive);
    EXPECT_TRUE(AllWeightsAre(0.0f));
    Frames(1, 0.2f);
    EXPECT_GT(Weight(), 0.0f);
    EXPECT_LT(Weight(), 1.0f);
    Frames(2, 0.2f);
    EXPECT_TRUE(AllWeightsAre(1.0f));

    // Holding again while holding does nothing.
    engine::SceneObject* other = engine::SceneObject::Create("Other");
    holder->HoldObject(other);
    EXPECT_EQ(holder->heldObject.Get(), box);
    EXPECT_EQ(other->transform()->parent(), nullptr);

    // Released where it stands, at the scene root; the hands fade out and switch off.
    EXPECT_EQ(holder->ReleaseObject(), box);
    EXPECT_FALSE(holder->isHoldingObject());
    EXPECT_EQ(box->transform()->parent(), nullptr);
    EXPECT_EQ(box->transform()->position(), engine::Vector3(10, 2.5f, 0));
    Frames(3, 0.2f);
    EXPECT_TRUE(AllWeightsAre(0.0f));
    EXPECT_FALSE(hands->isActive);

    // Releasing with nothing held still fades the hands out and returns none.
    hands->isActive = true;
    EXPECT_EQ(holder->ReleaseObject(), nullptr);
    EXPECT_TRUE(AllWeightsAre(1.0f));
    Frames(3, 0.2f);
    EXPECT_FALSE(hands->isActive);

    // A held object that is destroyed is no longer held.
    holder->HoldObject(other);
    engine::DestroyImmediate(other);
    EXPECT_FALSE(holder->isHoldingObject());
    EXPECT_EQ(holder->ReleaseObject(), nullptr);
}

// A hold begun while a release is still fading keeps its hands on: the release's end does not
// switch them off, and its frames no longer touch the weights.
TEST_F(CharacterHoldObjectsTest, ANewHoldOutlivesTheReleaseFadeBeforeIt) {
    CharacterHoldObjects* holder = MakeHolder();
    engine::SceneObject* box = engine::SceneObject::Create("Box");
    holder->HoldObject(box);
    Frames(3, 0.2f);
    holder->ReleaseObject();
    Frames(1, 0.2f);
    holder->HoldObject(box);
    const float start = Weight();
    EXPECT_EQ(start, 0.0f);
    Frames(1, 0.1f);
    const float rising = Weight();
    EXPECT_GT(rising, start);
    Frames(1, 0.1f);
    EXPECT_GT(Weight(), rising);
    Frames(3, 0.2f);
    EXPECT_TRUE(hands->isActive);
    EXPECT_TRUE(AllWeightsAre(1.0f));

    // And the other way round: a release during a hold's fade-in wins.
    holder->ReleaseObject();
    holder->HoldObject(box);
    holder->ReleaseObject();
    Frames(3, 0.2f);
    EXPECT_FALSE(hands->isActive);
    EXPECT_TRUE(AllWeightsAre(0.0f));
}

TEST_F(CharacterHoldObjectsTest, WithoutHandsNothingIsHeldAndNothingBreaks) {
    struct Case {
        const char* name;
        bool withHands;
        bool withAttachPoints;
    };
    for (const Case c : {Case{"no IKHands", false, false}, Case{"no attach points", true, false}}) {
        SCOPED_TRACE(c.name);
        CharacterHoldObjects* holder = MakeHolder(c.withHands);
        if (c.withHands && !c.withAttachPoints) hands->handPositions = {};
        engine::SceneObject* box = engine::SceneObject::Create("Box");
        engine::LogCapture log;
        holder->HoldObject(box);
        EXPECT_FALSE(holder->isHoldingObject());
        EXPECT_EQ(box->transform()->parent(), nullptr);
        EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
        EXPECT_EQ(holder->ReleaseObject(), nullptr);
        Frames(3, 0.2f);
        holder->HoldObject(nullptr);
    }
}

}  // namespace
}  // namespace worldtest
