// A scripted scene with one NPC that has a bubble and hands: it speaks a series, then a
// once-only line (which a second visit no longer shows), then picks up a crate and puts it
// down again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop/Time.h"
#include "engine/scene/Transform.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/CharacterDialog.h"
#include "world/characters/CharacterHoldObjects.h"
#include "world/characters/GameCharacter.h"

namespace worldtest {
namespace {

class NpcSceneTest : public CharacterFixture {};

TEST_F(NpcSceneTest, AnNpcSpeaksASeriesAndAOnceOnlyLineThenHoldsAndReleasesACrate) {
    engine::SceneObject* rig = MakeRig("Merchant");
    CharacterDialog* bubble = AddBubble(rig);
    IKHands* hands = AddHands(rig);
    auto* npc = Make<GameCharacter>("merchant", [&](GameCharacter& c) { c.dialog = bubble; }, rig);
    engine::SceneObject* crate = engine::SceneObject::Create("Crate");
    Frames(1);
    ASSERT_EQ(npc->dialog.Get(), bubble);

    // Each frame, what the bubble's label reads (the typewriter's reveal included).
    std::vector<std::string> said;
    // Runs frames until `seconds` of real time have gone by; the 1e-3 tolerance keeps float
    // rounding from costing an extra frame. A text is noted only when it differs from the last one
    // noted, so a line that stands for many frames gives one entry.
    auto play = [&](float seconds) {
        const float until = engine::Time::realtimeSinceStartup() + seconds;
        while (engine::Time::realtimeSinceStartup() < until - 1e-3f) {
            Frames(1);
            const std::string& text = bubble->dialogText->text;
            if (bubble->visible && !text.empty() && (said.empty() || said.back() != text)) said.push_back(text);
        }
    };
    // Fast enough that no half-typed prefix gets into `said`: at 1000 characters a second a line
    // of 19 characters needs 0.019 s.
    bubble->player->charactersPerSecond = 1000.0f;
    bool seriesDone = false;
    npc->dialog->ShowSeries({"Welcome, traveller.", "Take a look around."}, [&] { seriesDone = true; }, false, 5.0f,
                            CharacterDialog::DialogType::SPEECH);
    play(12.0f);
    EXPECT_TRUE(seriesDone);
    EXPECT_EQ(said, (std::vector<std::string>{"Welcome, traveller.", "Take a look around."}));

    EXPECT_TRUE(npc->dialog->ShowIfNotSeen("merchant-secret", "Psst, the left crate is heavier."));
    play(6.0f);
    EXPECT_EQ(said.back(), "Psst, the left crate is heavier.");
    EXPECT_FALSE(bubble->visible);
    // The key decides, and the first call has used it up: the result is false and the bubble stays
    // hidden.
    EXPECT_FALSE(npc->dialog->ShowIfNotSeen("merchant-secret", "Psst, the left crate is heavier."));
    EXPECT_FALSE(bubble->visible);

    npc->holdObjects->HoldObject(crate);
    // The hand weight is read only after half a second of frames, not straight after the call.
    play(0.5f);
    EXPECT_EQ(crate->transform()->parent(), rig->transform());
    EXPECT_EQ(hands->rightHandRotationWeight, 1.0f);
    npc->transform()->SetPosition({4, 0, 0});
    // No frame runs after the move: the crate follows at once as a child of the rig, keeping its
    // height of 2.5.
    EXPECT_EQ(crate->transform()->position(), engine::Vector3(4, 2.5f, 0));
    EXPECT_EQ(npc->holdObjects->ReleaseObject(), crate);
    play(0.5f);
    EXPECT_EQ(crate->transform()->parent(), nullptr);
    // Letting go clears the parent but keeps the world position, so the crate does not jump back
    // by the rig's 4 units.
    EXPECT_EQ(crate->transform()->position(), engine::Vector3(4, 2.5f, 0));
    EXPECT_FALSE(hands->isActive);
}

}  // namespace
}  // namespace worldtest
