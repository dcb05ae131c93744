// The skill views: the details texts, the icon's binding, fills, countdown and events, and
// the list of the local player's skills.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "tests/world/items/SkillFixture.h"
#include "world/items/UISkillDisplay.h"
#include "world/items/UISkillIcon.h"
#include "world/items/UISkillList.h"

namespace worldtest {
namespace {

class UISkillViewsTest : public SkillFixture {
protected:
    // Makes a child object of the parent and returns its new component of type T. The scene holds
    // the object, so callers keep a plain pointer.
    template <class T>
    T* Widget(engine::SceneObject* parent, const std::string& name) {
        return engine::SceneObject::Create(name, parent->transform())->AddComponent<T>();
    }

    // An icon with every widget set.
    UISkillIcon* MakeIcon(const std::string& name = "Icon") {
        engine::SceneObject* object = engine::SceneObject::Create(name);
        auto* icon = object->AddComponent<UISkillIcon>();
        icon->durationFill = Widget<engine::UIImage>(object, "Duration");
        icon->cooldownFill = Widget<engine::UIImage>(object, "Cooldown");
        icon->icon = Widget<engine::UIImage>(object, "Image");
        icon->timer = Widget<engine::UIText>(object, "Timer");
        icon->levelLock = Widget<engine::UIText>(object, "Level");
        icon->lockedOverlay = engine::SceneObject::Create("Locked", object->transform());
        icon->activateDuringSkillDuration = engine::SceneObject::Create("WhileActive", object->transform());
        icon->activateDuringSkillCooldown = engine::SceneObject::Create("WhileCooling", object->transform());
        return icon;
    }
};

// Locked whatever its level says, and built directly, so the test needs no database entry for it.
struct LockedSkill : Skill {
    bool isLocked() override { return true; }
};

// ---- Details ----------------------------------------------------------------------------

TEST_F(UISkillViewsTest, TheDetailsShowTheSkillsTextsAndSkipWidgetsThatAreNotSet) {
    Skill* rage = AddSkill("rage", 2.5f, 8, 5);
    rage->description = "Hits harder";
    AddSkill("blink", 0, 10);
    // Set on the shared stat asset after the skill was authored. The effects text picks it up
    // because it is put together at Refresh.
    damage->prefix = "+";
    damage->suffix = "% damage";
    engine::SceneObject* object = engine::SceneObject::Create("Details");
    auto* details = object->AddComponent<UISkillDisplay>();
    details->name = Widget<engine::UIText>(object, "Name");
    details->description = Widget<engine::UIText>(object, "Description");
    details->cooldown = Widget<engine::UIText>(object, "Cooldown");
    details->duration = Widget<engine::UIText>(object, "Duration");
    details->effects = Widget<engine::UIText>(object, "Effects");

    std::unique_ptr<Skill> copy = Copy("rage");
    // There is no local player yet, so the base cooldown of 8 s is shown. With the player made
    // below it would be 8 / 1.25 = 6.4 s.
    details->Refresh(copy.get());
    EXPECT_EQ(details->name->text, "rage");
    EXPECT_EQ(details->description->text, "Hits harder");
    EXPECT_EQ(details->cooldown->text, "8s Cooldown");
    EXPECT_EQ(details->duration->text, "2.5s Duration");
    EXPECT_EQ(details->effects->text, "+5% damage\n");

    // A reduction of 25 divides the cooldown by 1 + 25 / 100, so the 10 s of blink become 10 /
    // 1.25 = 8 s.
    MakePlayer(25);
    std::unique_ptr<Skill> blink = Copy("blink");
    // The text object stays in the scene, but the view no longer points to it and has to skip it.
    details->effects = nullptr;
    details->Refresh(blink.get());
    EXPECT_EQ(details->cooldown->text, "8s Cooldown");  // 10 s less a quarter
    EXPECT_EQ(details->duration->text, "Instant");
    details->Refresh(nullptr);
    // A null skill leaves the earlier texts standing instead of clearing them.
    EXPECT_EQ(details->name->text, "blink");
}

// ---- The icon ---------------------------------------------------------------------------

TEST_F(UISkillViewsTest, TheCountdownShowsMinutesAndSecondsOfTheCooldownLeftWithoutHours) {
    struct Case {
        float cooldown;
        const char* text;
    };
    // Fractions of a second are cut: 65.4 s is 1 minute and 5 seconds. 3700 s is 1 hour, 1 minute
    // and 40 seconds, and the hour is dropped. With 0.4 s left the text is 0:00 and not empty,
    // because the skill is not ready yet.
    const Case cases[] = {{65.4f, "1:05"}, {3700, "1:40"}, {9, "0:09"}, {0.4f, "0:00"}};
    UISkillIcon* icon = MakeIcon();
    BeginGameTime();
    for (const Case& c : cases) {
        // The texts differ from case to case, so each skill gets an id of its own in the database.
        const std::string id = "timed " + std::string(c.text);
        AddSkill(id, 0, c.cooldown);
        std::unique_ptr<Skill> skill = Copy(id);
        icon->Refresh(skill.get());
        EXPECT_EQ(icon->GetTimeLeftString(), "") << c.cooldown;  // ready
        skill->Cast();
        // No frame runs between the cast and this read, so the whole cooldown is still left.
        EXPECT_EQ(icon->GetTimeLeftString(), c.text) << c.cooldown;
        // Unbinds the icon before the skill is destroyed at the end of this pass, since the icon
        // lives on into the next one.
        icon->Refresh(nullptr);
    }
}

TEST_F(UISkillViewsTest, TheIconFollowsItsSkillFrameByFrameOnGameTime) {
    AddSkill("rage", 2, 4);
    std::unique_ptr<Skill> rage = Copy("rage");
    rage->levelLock = 12;
    UISkillIcon* icon = MakeIcon();
    BeginGameTime();
    icon->Refresh(rage.get());
    EXPECT_TRUE(icon->icon->enabled());
    EXPECT_FALSE(icon->lockedOverlay->activeSelf());
    // The level is written even though the skill is not locked; the overlay follows isLocked and
    // not this number.
    EXPECT_EQ(icon->levelLock->text, "12");
    EXPECT_FALSE(icon->activateDuringSkillCooldown->activeSelf());

    // A frame of 0.25 s now moves game time by 0.125 s, so 8 frames make 1 s. The fixture's
    // destructor sets the scale back.
    engine::Time::SetTimeScale(0.5f);
    icon->Cast();
    // Both objects come on within the cast itself, before any frame has run.
    EXPECT_TRUE(icon->activateDuringSkillCooldown->activeSelf());
    EXPECT_TRUE(icon->activateDuringSkillDuration->activeSelf());
    Frames(8);  // 1 s of game time
    // The fills show what is left and not what has passed: after 1 s, 3 of the 4 cooldown seconds
    // remain, which gives 0.75, and 1 of the 2 active seconds, which gives 0.5.
    EXPECT_FLOAT_EQ(icon->cooldownFill->fillAmount(), 0.75f);
    EXPECT_FLOAT_EQ(icon->durationFill->fillAmount(), 0.5f);
    EXPECT_EQ(icon->timer->text, "0:03");
    Frames(8);  // 2 s: the active time is over
    EXPECT_FLOAT_EQ(icon->durationFill->fillAmount(), 0.0f);
    EXPECT_FALSE(icon->activateDuringSkillDuration->activeSelf());
    EXPECT_TRUE(icon->activateDuringSkillCooldown->activeSelf());
    EXPECT_EQ(icon->timer->text, "0:02");
    // Makes 33 frames since the cast, or 4.125 s of game time.
    Frames(17);  // past 4 s: ready
    EXPECT_FLOAT_EQ(icon->cooldownFill->fillAmount(), 0.0f);
    EXPECT_EQ(icon->timer->text, "");
    EXPECT_FALSE(icon->activateDuringSkillCooldown->activeSelf());
}

TEST_F(UISkillViewsTest, AnIconWithoutASkillShowsNoImageAFullDurationAndIgnoresPresses) {
    UISkillIcon* icon = MakeIcon();
    icon->Refresh(nullptr);
    EXPECT_FALSE(icon->icon->enabled());
    // An icon without a skill has a full duration fill, unlike a bound skill whose active time is
    // over, which shows 0.
    EXPECT_FLOAT_EQ(icon->durationFill->fillAmount(), 1.0f);
    icon->Cast();
    // Lets the icon's own frame updates run without a skill, which must neither fail nor change
    // the fill.
    Frames(2);
    EXPECT_FLOAT_EQ(icon->durationFill->fillAmount(), 1.0f);
    EXPECT_EQ(icon->GetTimeLeftString(), "");

    // A locked skill shows the overlay and ignores presses.
    auto locked = std::make_unique<LockedSkill>();
    icon->Refresh(locked.get());
    EXPECT_TRUE(icon->lockedOverlay->activeSelf());
    icon->Cast();
    // Still ready, so the press never reached the skill's cast.
    EXPECT_TRUE(locked->isReady);
}

TEST_F(UISkillViewsTest, ARefreshedOrDestroyedIconIsNoLongerCalledByItsEarlierSkill) {
    AddSkill("first", 1, 5);
    AddSkill("second", 1, 5);
    std::unique_ptr<Skill> first = Copy("first");
    std::unique_ptr<Skill> second = Copy("second");
    UISkillIcon* icon = MakeIcon();
    BeginGameTime();
    icon->Refresh(first.get());
    // Binding the second skill has to drop the handlers on the first. Otherwise the cast below
    // would light the icon for a skill it no longer shows.
    icon->Refresh(second.get());
    first->Cast();
    EXPECT_FALSE(icon->activateDuringSkillCooldown->activeSelf());
    EXPECT_EQ(first->onCast.Count(), 0u);

    // Destroys the icon while its skill lives on, so the icon has to take its handlers off the
    // skill as it goes.
    engine::DestroyImmediate(icon->sceneObject());
    second->Cast();
    // 7.5 s, past both the active time of 1 s and the cooldown of 5 s.
    Frames(30);  // its finish and ready come with no icon to call
    EXPECT_EQ(second->onCast.Count(), 0u);
}

// ---- The list ---------------------------------------------------------------------------

class UISkillListTest : public UISkillViewsTest {
protected:
    UISkillList* MakeList() {
        // Its fields are set before its creation runs, as a scene load sets them.
        engine::SceneLoadScope building;
        engine::SceneObject* panel = engine::SceneObject::Create("Skills");
        parent = engine::SceneObject::Create("Rows", panel->transform())->transform();
        engine::SceneObject* row = engine::SceneObject::Create("Row", parent);
        // A position other than zero, so that Rows can tell whether a copied row kept the
        // template's local position.
        row->transform()->SetLocalPosition({0, 5, 0});
        row->AddComponent<UISkillDisplay>()->name =
            engine::SceneObject::Create("Name", row->transform())->AddComponent<engine::UIText>();
        auto* list = panel->AddComponent<UISkillList>();
        // The template sits under the same parent as the rows made from it, so it counts among
        // that parent's children.
        list->templateItemDisplay = row;
        list->listParent = parent;
        return list;
    }

    // The name shown by each live row, in order.
    std::vector<std::string> Rows(UISkillList* list) {
        std::vector<std::string> names;
        for (const auto& row : list->panels) {
            // A row replaced during a frame can still be listed while its destruction is pending,
            // so it is passed over.
            if (!row || row->IsDestroyRequested()) continue;
            EXPECT_TRUE(row->activeSelf());
            EXPECT_EQ(row->transform()->parent(), parent);
            EXPECT_EQ(row->transform()->localPosition(), engine::Vector3(0, 5, 0));
            names.push_back(row->GetComponent<UISkillDisplay>()->name->text);
        }
        return names;
    }

    // Set by MakeList, and the parent that Rows expects each live row to have.
    engine::Transform* parent = nullptr;
};

TEST_F(UISkillListTest, TheListWaitsForThePlayerAndShowsItsSkillsInSlotOrder) {
    for (const char* id : {"two", "zero", "one", "zero-b"}) AddSkill(id, 1, 1);
    UISkillList* list = MakeList();
    // The template is hidden as soon as the list is created, while Rows expects its copies to be
    // active.
    EXPECT_FALSE(list->templateItemDisplay->activeSelf());
    Frames(1);  // started with no player yet
    EXPECT_TRUE(Rows(list).empty());

    auto* player = MakePlayer();
    // Added out of slot order, so the sorted result cannot come from the order of adding.
    player->skills->AddSkill("two", 2);
    player->skills->AddSkill("zero", 0);
    player->skills->AddSkill("one", 1);
    Frames(1);  // the player's start runs the waiting list
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"zero", "one", "two"}));

    player->skills->AddSkill("zero-b", 0);  // equal slots keep their list order
    // Two refreshes with no frame between must not leave two sets of rows. The frame after them
    // lets the replaced rows go before the children are counted.
    list->Refresh();
    list->Refresh();
    Frames(1);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"zero", "zero-b", "one", "two"}));
    EXPECT_EQ(parent->childCount(), 5u);  // the template and one row per skill

    // The argument is the slot and not the position: the second skill added was "zero", but "one"
    // is what goes. Refresh is not called here, so the list has to follow the collection's own
    // change event.
    player->skills->RemoveSkill(1);
    Frames(1);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"zero", "zero-b", "two"}));

    engine::DestroyImmediate(list->sceneObject());
    player->skills->AddSkill("one", 1);  // nothing left to call
    // The destroyed list must have taken its handler off the player's collection, which outlives
    // it.
    EXPECT_EQ(player->skills->onCollectionChanged.Count(), 0u);
}

TEST_F(UISkillListTest, APlayerWithoutASkillsModuleGetsAnEmptyList) {
    UISkillList* list = MakeList();
    // The module is switched off while the player is being set up. The waiting list still meets
    // this player and has to cope with there being no skills.
    Make<Tavik::Core::BasePlayerCharacter>("hole", [](auto& p) { p.useSkillCollectionModule = false; });
    Frames(2);
    EXPECT_TRUE(list->panels.empty());
}

}  // namespace
}  // namespace worldtest
