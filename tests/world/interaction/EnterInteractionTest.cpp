// Interaction zones: the order of begin and finish events, one-time callbacks, the hold-back
// of the first frames, owners with several colliders, interactibility, colliders that vanish
// inside the volume, entities bound to a zone, and the scene callback lists they relay to.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/Methods.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Objects.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/characters/CharacterRagdoll.h"
#include "world/interaction/DynamicInteractionEvent.h"
#include "world/interaction/EnterInteraction.h"

namespace worldtest {
namespace {

using Tavik::Core::BasePlayerCharacter;
using Tavik::Core::DynamicInteractionEvent;
using Tavik::Core::EnterInteraction;

// A component whose named operations write what they got.
class InteractionProbe : public engine::Component {
public:
    // Belongs to the test and has to be set before the first call arrives, since the operations
    // write through it unchecked.
    std::vector<std::string>* log = nullptr;
    void Began() { log->push_back("began"); }
    // A null argument is written as "none", so a wrong call shows up in the log and does not crash
    // the test.
    void Player(GameCharacter* player) { log->push_back("player " + (player ? player->sceneObject()->name : "none")); }
    void Entity(engine::SceneObject* object) { log->push_back("object " + (object ? object->name : "none")); }
};
// The scene callback lists below find these operations by name, so renaming one means changing its
// registration and the strings given to AddCall as well.
ENGINE_METHOD(InteractionProbe, Began);
ENGINE_METHOD(InteractionProbe, Player);
ENGINE_METHOD(InteractionProbe, Entity);

class EnterInteractionTest : public CharacterFixture {
protected:
    // Builds a player of two small spheres, one at its origin and one 0.6 lower, and parks it at x
    // = 10, far outside a zone of radius 1. The body is kinematic and without gravity, so only
    // MovePlayer changes where it is.
    EnterInteractionTest() {
        player = Make<BasePlayerCharacter>("player");
        auto* body = player->sceneObject()->AddComponent<engine::RigidBody>();
        body->SetIsKinematic(true);
        body->SetUseGravity(false);
        capsule = AddPart("Capsule");
        feet = AddPart("Feet");
        feet->transform()->SetLocalPosition({0, -0.6f, 0});
        MovePlayer({10, 0, 0});
    }
    // Puts the collider on a child object, so the zone has to trace it back to the player that
    // owns it.
    engine::SphereCollider* AddPart(const std::string& name) {
        auto* part = engine::SceneObject::Create(name, player->transform());
        auto* sphere = part->AddComponent<engine::SphereCollider>();
        sphere->SetRadius(0.25f);
        return sphere;
    }
    // Jumps straight to the place. The zone reacts when physics next runs, so a frame has to
    // follow before events are checked.
    void MovePlayer(engine::Vector3 to) { player->transform()->SetPosition(to); }
    // A zone at the origin past its hold-back frames, recording its events.
    EnterInteraction* Zone() {
        // The player must be outside during these three frames: one standing inside would have its
        // held-back entry raised in the third and already be counted as a begin.
        EnterInteraction* zone = EnterInteraction::Create({0, 0, 0}, 1.0f);
        Record(zone);
        Frames(3);
        return zone;
    }
    // All six event lists write into one vector, so their order relative to each other can be
    // compared, not just whether each was raised.
    void Record(EnterInteraction* zone) {
        zone->onCharacterBeginInteract.Add([this](GameCharacter* c) { events.push_back("character begin " + c->sceneObject()->name); });
        zone->onSceneObjectBeginInteract.Add([this](engine::SceneObject* o) { events.push_back("object begin " + o->name); });
        zone->onBeginInteract.Add([this] { events.push_back("begin"); });
        zone->onCharacterFinishInteract.Add([this](GameCharacter* c) { events.push_back("character finish " + c->sceneObject()->name); });
        zone->onSceneObjectFinishInteract.Add([this](engine::SceneObject* o) { events.push_back("object finish " + o->name); });
        zone->onFinishInteract.Add([this] { events.push_back("finish"); });
    }
    // Compares whole strings, so "character begin player" does not count and one interaction adds
    // exactly 1, though it raises three begin events.
    int Begins() const { return static_cast<int>(std::count(events.begin(), events.end(), "begin")); }
    int Finishes() const { return static_cast<int>(std::count(events.begin(), events.end(), "finish")); }

    BasePlayerCharacter* player = nullptr;
    engine::SphereCollider* capsule = nullptr;
    engine::SphereCollider* feet = nullptr;
    std::vector<std::string> events;
};

TEST_F(EnterInteractionTest, WalkingThroughRaisesBeginThenOneTimeThenFinishInOrder) {
    EnterInteraction* zone = Zone();
    zone->AddOneTimeEvent([this] { events.push_back("once"); });
    zone->AddOneTimeEvent([this](engine::SceneObject* o) { events.push_back("once with " + o->name); });
    // A one-time callback added by a regular listener runs in this begin; one added by a
    // one-time callback waits for the next.
    zone->onBeginInteract.Add([this, zone, added = false]() mutable {
        // std::exchange sets the flag and returns its old value, so the callback is added in the
        // first begin only; without it "added by listener" would turn up in the second visit too.
        if (!std::exchange(added, true)) zone->AddOneTimeEvent([this] { events.push_back("added by listener"); });
    });
    zone->AddOneTimeEvent([this, zone] { zone->AddOneTimeEvent([this] { events.push_back("added by once"); }); });

    MovePlayer({0, 0, 0});
    Frames(1);
    EXPECT_EQ(zone->GetInteractingObjectsOfType<GameCharacter>(), std::vector<GameCharacter*>{player});
    MovePlayer({10, 0, 0});
    Frames(1);
    // One-time callbacks run after all regular begin events, those without an argument first. That
    // is why "added by listener" comes before "once with player" though it was added later.
    const std::vector<std::string> first = {"character begin player", "object begin player", "begin", "once",
                                            "added by listener", "once with player", "character finish player",
                                            "object finish player", "finish"};
    EXPECT_EQ(events, first);
    EXPECT_TRUE(zone->GetInteractingObjectsOfType<GameCharacter>().empty());
    EXPECT_TRUE(zone->objectsInArea.empty());

    events.clear();
    MovePlayer({0, 0, 0});
    Frames(1);
    // None of the first visit's one-time callbacks runs again; only the one added while they were
    // running was left for this begin.
    EXPECT_EQ(events, (std::vector<std::string>{"character begin player", "object begin player", "begin",
                                                "added by once"}));
}

TEST_F(EnterInteractionTest, AnOwnerWithTwoCollidersBeginsOnceAndFinishesWithTheLast) {
    EnterInteraction* zone = Zone();
    MovePlayer({0, 1.0f, 0});  // the capsule is inside, the feet (0.6 lower) at the rim
    Frames(1);
    MovePlayer({0, 0.3f, 0});  // both inside
    Frames(1);
    EXPECT_EQ(Begins(), 1);
    // The upper sphere is now 1.55 from the centre, beyond 1 + 0.25 = 1.25, while the lower one at
    // 0.95 still overlaps. One collider leaving must not end the owner's interaction.
    MovePlayer({0, 1.55f, 0});  // only the feet inside
    Frames(1);
    EXPECT_EQ(Finishes(), 0) << "the feet are still inside";
    MovePlayer({10, 0, 0});
    Frames(1);
    EXPECT_EQ(Begins(), 1);
    EXPECT_EQ(Finishes(), 1);
    // Colliders are tracked one by one beside their owners, and both entries have to be gone after
    // the exit.
    EXPECT_TRUE(zone->collidersInArea.empty());
}

TEST_F(EnterInteractionTest, APlayerInsideAtCreationBeginsOnTheThirdFrameOnce) {
    MovePlayer({0, 0, 0});
    // Created directly and not through Zone(), whose three frames would already have used up the
    // hold-back this test is about.
    EnterInteraction* zone = EnterInteraction::Create({0, 0, 0}, 1.0f);
    Record(zone);
    Frames(2);
    EXPECT_EQ(Begins(), 0) << "entries of the first two frames are held back";
    EXPECT_EQ(zone->delayedCalls.size(), 1u) << "one held call per owner, though two colliders entered";
    Frames(1);
    EXPECT_EQ(Begins(), 1);
    // The player stays inside for three more frames; the held call was used up and is not raised a
    // second time.
    Frames(3);
    EXPECT_EQ(Begins(), 1);
}

TEST_F(EnterInteractionTest, InteractibilityOffFinishesButKeepsTheAreaAndOnBeginsAgain) {
    EnterInteraction* zone = Zone();
    auto* marker = engine::SceneObject::Create("Marker");
    // This object follows the interactible state: hidden while the zone is off and shown again
    // with it.
    zone->interactionAvailableDisplay = marker;
    MovePlayer({0, 0, 0});
    Frames(1);
    zone->SetInteractible(false);
    EXPECT_FALSE(marker->activeInHierarchy());
    EXPECT_EQ(Finishes(), 1);
    // The owner stays listed although its interaction is finished. This is what lets the zone
    // begin again when switched on, with no new entry from physics.
    EXPECT_EQ(zone->objectsInArea.size(), 1u);
    Frames(2);
    EXPECT_EQ(Begins(), 1) << "nothing begins while not interactible";
    zone->SetInteractible(true);
    EXPECT_TRUE(marker->activeInHierarchy());
    EXPECT_EQ(Begins(), 2) << "begins again without any trigger movement";

    zone->SetEnabled(false);
    // The finish is raised within the call; no frame runs before the check.
    EXPECT_EQ(Finishes(), 2) << "disabling the zone finishes every interaction";
}

TEST_F(EnterInteractionTest, AFrozenPlayerIsNotAdmittedUntilItReenters) {
    EnterInteraction* zone = Zone();
    player->SetFrozen(true);
    MovePlayer({0, 0, 0});
    Frames(1);
    EXPECT_EQ(Begins(), 0);
    // The frozen player is not even listed as being in the area, unlike one in a zone that is not
    // interactible. Thawing therefore leaves nothing to resume, and only a new entry counts.
    EXPECT_TRUE(zone->objectsInArea.empty());
    player->SetFrozen(false);
    Frames(2);
    EXPECT_EQ(Begins(), 0) << "kept: an unfrozen player begins only by entering again";
    MovePlayer({10, 0, 0});
    Frames(1);
    MovePlayer({0, 0, 0});
    Frames(1);
    EXPECT_EQ(Begins(), 1);
}

// The physics sends no leave for these; the zone must notice them itself.
TEST_F(EnterInteractionTest, CollidersThatVanishInsideFinishTheInteraction) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing; each case
        // gets the current colliders as arguments.
        void (*vanish)(engine::SphereCollider* capsule, engine::SphereCollider* feet, engine::SceneObject* player);
    };
    const Case cases[] = {
        {"both colliders switched off (a ragdoll taking over)",
         [](engine::SphereCollider* capsule, engine::SphereCollider* feet, engine::SceneObject*) { capsule->SetEnabled(false); feet->SetEnabled(false); }},
        {"both parts deactivated",
         [](engine::SphereCollider* capsule, engine::SphereCollider* feet, engine::SceneObject*) { capsule->sceneObject()->SetActive(false); feet->sceneObject()->SetActive(false); }},
        {"both colliders destroyed",
         [](engine::SphereCollider* capsule, engine::SphereCollider* feet, engine::SceneObject*) { engine::DestroyImmediate(capsule); engine::DestroyImmediate(feet); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the fixture's player with it, so the player and both parts are made anew below;
        // the old pointers must not be used after this.
        DestroyAllObjects();
        events.clear();
        player = Make<BasePlayerCharacter>("player");
        player->sceneObject()->AddComponent<engine::RigidBody>()->SetIsKinematic(true);
        capsule = AddPart("Capsule");
        feet = AddPart("Feet");
        MovePlayer({10, 0, 0});
        EnterInteraction* zone = Zone();
        MovePlayer({0, 0, 0});
        Frames(1);
        ASSERT_EQ(Begins(), 1);
        // First only one of the two goes: the owner still has a collider inside, so no finish may
        // come yet.
        capsule->SetEnabled(false);
        Frames(1);
        EXPECT_EQ(Finishes(), 0) << "one collider is still inside";
        // Brings the first collider back, so that both are inside when the case makes them vanish
        // together.
        capsule->SetEnabled(true);
        Frames(1);
        c.vanish(capsule, feet, player->sceneObject());
        Frames(1);
        EXPECT_EQ(Finishes(), 1);
        EXPECT_TRUE(zone->objectsInArea.empty());
        // The lookup by type has to forget the player as well, not just the list of objects.
        EXPECT_TRUE(zone->GetInteractingObjectsOfType<GameCharacter>().empty());
    }
}

// A ragdoll's bones sit under the character and lie on in the zone after a fall: they never
// stand for the character, whatever layer they are on.
TEST_F(EnterInteractionTest, ARagdollsBonesNeverStandForItsCharacter) {
    // This test needs a player built on a rig with bones. The fixture's one is removed, and its
    // `capsule` and `feet` go with it and are not used here.
    engine::DestroyImmediate(player->sceneObject());
    engine::SceneObject* rig = MakeRig("player");
    engine::SceneObject* hips = engine::SceneObject::Create("Hips", rig->transform());
    hips->AddComponent<engine::RigidBody>()->SetUseGravity(false);
    hips->AddComponent<engine::SphereCollider>()->SetRadius(0.25f);
    auto* mover = rig->AddComponent<engine::RigidBody>();
    mover->SetIsKinematic(true);
    mover->SetUseGravity(false);
    rig->AddComponent<engine::CapsuleCollider>()->SetRadius(0.25f);
    player = Make<BasePlayerCharacter>("player", [rig](BasePlayerCharacter& p) {
        p.ragdoll = rig->AddComponent<CharacterRagdoll>();
    }, rig);
    MovePlayer({10, 0, 0});
    Frames(1);
    // Guards the setup: the rig carries two rigid bodies, at the root and at the hips, and exactly
    // one may be taken as a bone. With none, the rest would prove nothing.
    ASSERT_EQ(player->ragdoll->ragdoll.size(), 1u);
    EnterInteraction* zone = Zone();
    MovePlayer({0, 0, 0});
    Frames(1);
    ASSERT_EQ(Begins(), 1);
    // Switches the root's capsule off while the hips stay where they are, inside the zone.
    player->ragdoll->SetRagdoll(true);
    Frames(1);
    EXPECT_EQ(Finishes(), 1) << "the capsule is off; the hips lying inside are not the player";
    EXPECT_TRUE(zone->objectsInArea.empty());
    MovePlayer({10, 0, 0});
    Frames(1);
    MovePlayer({0, 0, 0});
    Frames(1);
    EXPECT_EQ(Begins(), 1) << "a ragdoll carried in does not begin";
    // No frame runs between standing up and being moved away, so the begin counted at the end
    // comes from walking in and not from getting up inside the zone.
    player->ragdoll->SetRagdoll(false);
    MovePlayer({10, 0, 0});
    Frames(1);
    MovePlayer({0, 0, 0});
    Frames(1);
    EXPECT_EQ(Begins(), 2) << "standing up again, the player walks in";
}

TEST_F(EnterInteractionTest, ADestroyedEntityIsNeverCalledAndEventsReachTheSceneLists) {
    EnterInteraction* zone = Zone();
    std::vector<std::string> log;
    auto* probe = engine::SceneObject::Create("Probe")->AddComponent<InteractionProbe>();
    probe->log = &log;
    auto* relay = engine::SceneObject::Create("Relay")->AddComponent<DynamicInteractionEvent>();
    relay->interactionPoint = zone;
    // The relay is wired in the order player, object, plain event, each to an operation that
    // writes a different line, so the log shows which list was raised and when.
    relay->onBeginInteractPlayer.AddCall(probe, "Player");
    relay->onBeginInteractSceneObject.AddCall(probe, "Entity");
    relay->onBeginInteract.AddCall(probe, "Began");
    relay->onFinishInteractSceneObject.AddCall(probe, "Entity");
    auto* doomed = engine::SceneObject::Create("Doomed")->AddComponent<DynamicInteractionEvent>();
    doomed->interactionPoint = zone;
    doomed->onBeginInteract.AddCall(probe, "Began");
    // The subscription has to exist before `doomed` is destroyed; without this frame the test
    // would only show that an entity which never subscribed is not called.
    Frames(1);  // both start and subscribe
    engine::DestroyImmediate(doomed->sceneObject());

    MovePlayer({0, 0, 0});
    Frames(1);
    // A single "began" is the proof: the destroyed entity was wired to the same operation and
    // would have added a second one.
    EXPECT_EQ(log, (std::vector<std::string>{"player player", "object player", "began"}));
    log.clear();
    MovePlayer({10, 0, 0});
    Frames(1);
    EXPECT_EQ(log, std::vector<std::string>{"object player"}) << "a finish raises only the finish list";
}

TEST_F(EnterInteractionTest, AnEntityWithoutAZoneLogsAndReceivesNothing) {
    engine::LogCapture capture;
    engine::SceneObject::Create("Lonely")->AddComponent<DynamicInteractionEvent>();
    // The missing zone is noticed when the entity starts, in its first frame, so the capture has
    // to be in place before. The message names the object, which tells which entity in a scene is
    // unbound.
    Frames(1);
    EXPECT_TRUE(capture.Contains("'Lonely' does not have a playerInteraction set!"));
}

}  // namespace
}  // namespace worldtest
