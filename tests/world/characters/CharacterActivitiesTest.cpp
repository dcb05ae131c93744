/*
 * Checks that a character's activities module switches prop objects on and off by activity id. The
 * fixture hangs each activity on its own child holder, and Make then turns the parent object into
 * a character whose module lists the activities it finds at that moment. Begin and End reach the
 * listed activities whose id matches, so one id can drive several props. Holders therefore have to
 * be in place and active before Make is called.
 */
#include "world/characters/CharacterActivities.h"

#include <gtest/gtest.h>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/GameCharacter.h"

namespace {

class CharacterActivitiesTest : public worldtest::CharacterFixture {
protected:
    // An activity `id` on a new child of `parent`, switching a new prop object.
    CharacterActivity* AddActivity(engine::SceneObject* parent, const std::string& id) {
        engine::SceneObject* holder = engine::SceneObject::Create("holder-" + id, parent->transform());
        engine::SceneObject* prop = engine::SceneObject::Create("prop-" + id, holder->transform());
        holder->SetActive(false);  // fields set before it is enabled, as a scene load does
        auto* activity = holder->AddComponent<CharacterActivity>();
        activity->id = id;
        activity->activityObject = prop;
        holder->SetActive(true);
        return activity;
    }
};

TEST_F(CharacterActivitiesTest, ShowsAndHidesTheObjectsOfAnActivityById) {
    engine::SceneObject* object = engine::SceneObject::Create("Miner");
    CharacterActivity* dig1 = AddActivity(object, "dig");
    CharacterActivity* dig2 = AddActivity(object, "dig");
    CharacterActivity* chop = AddActivity(object, "chop");
    CharacterActivity* asleep = AddActivity(object, "dig");
    asleep->sceneObject()->SetActive(false);  // inactive children are not listed
    // Hidden as soon as they are enabled.
    EXPECT_FALSE(dig1->activityObject->activeSelf());

    auto* miner = Make<GameCharacter>("miner", [](GameCharacter&) {}, object);
    CharacterActivities* module = miner->activities.Get();
    ASSERT_NE(module, nullptr);
    // Four holders were added and the sleeping one drops out, which leaves dig1, dig2 and chop in
    // the order they were added; that is why chop is at index 2.
    ASSERT_EQ(module->activities.size(), 3u);
    EXPECT_EQ(module->activities[0].Get(), dig1);
    EXPECT_EQ(module->activities[2].Get(), chop);
    CharacterActivity* late = AddActivity(object, "dig");  // added after set-up: not seen

    module->Begin("dig");
    EXPECT_TRUE(dig1->activityObject->activeSelf());
    EXPECT_TRUE(dig2->activityObject->activeSelf());
    EXPECT_FALSE(chop->activityObject->activeSelf());
    EXPECT_FALSE(late->activityObject->activeSelf());
    module->Begin("Dig");  // exact text only
    module->Begin("none");
    EXPECT_FALSE(chop->activityObject->activeSelf());
    module->End("dig");
    EXPECT_FALSE(dig1->activityObject->activeSelf());
    EXPECT_FALSE(dig2->activityObject->activeSelf());

    module->Begin("chop");
    // Begin has just shown the prop, yet a disable and enable leaves it hidden, as after the first
    // enable: an activity does not resume by itself.
    chop->SetEnabled(false);
    chop->SetEnabled(true);
    EXPECT_FALSE(chop->activityObject->activeSelf());
}

}  // namespace
