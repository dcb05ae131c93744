// The character base: which modules its flags create and in what order, the combined and
// final stats, the speed formula, freezing, turning, the wait for its animation and the body
// parts of a character with and without a rig.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "engine/types/Types.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/BaseCharacter.h"
#include "world/characters/CharacterActivities.h"
#include "world/characters/CharacterCosmetics.h"
#include "world/characters/CharacterHoldObjects.h"
#include "world/characters/CharacterRagdoll.h"
#include "world/items/CharacterEquipment.h"
#include "world/items/EntitySkillCollection.h"

namespace worldtest {
namespace {

using Tavik::Core::BaseCharacter;
using Type = DamageableAffects::Type;

// Builds characters in code through Make, each configured by a callback, and checks them through
// public state. Defaults matter throughout: with nothing configured, baseHealth is 100, the base
// speed is 5 and every optional module is on.
class BaseCharacterTest : public CharacterFixture {
protected:
    // Each name comes from typeid on the dereferenced module, which gives the class that was
    // really created and not the interface the list holds. The order of modules() is kept, so
    // comparing the result checks creation order as well as membership.
    static std::vector<std::string> ModuleTypes(const BaseCharacter& character) {
        std::vector<std::string> names;
        for (Tavik::Core::IEntityModule* module : character.modules())
            names.push_back(engine::Types::FullName(typeid(*module)));
        return names;
    }
    // Clears all eleven optional flags. Health has none, so a character cleared this way still
    // owns its Damageable. Tests call this inside the callback given to Make, so the flags are in
    // place when modules are created, and then switch single flags back on.
    static void ClearFlags(BaseCharacter& c) {
        c.useActivitiesModule = c.useHoldObjectsModule = c.useCharacterDialogModule = false;
        c.useCurrencyInventoryModule = c.useResourceInventoryModule = c.useItemInventoryModule = false;
        c.useCharacterEquipmentModule = c.useLevelXPModule = c.useSkillCollectionModule = false;
        c.useCharacterCosmeticsModule = c.useRagdollModule = false;
    }
};

// ---- Creation ---------------------------------------------------------------------------

TEST_F(BaseCharacterTest, FlagsCreateTheirModulesInTheCreationOrderWithHealthLast) {
    struct Case {
        const char* name;
        void (*flags)(BaseCharacter&);
        std::vector<std::string> modules;
    };
    const std::vector<Case> cases = {
        {"every flag (the defaults)",
         [](BaseCharacter&) {},
         {"CharacterActivities", "CharacterHoldObjects", "CharacterDialog", "EntityCurrencyInventory",
          "EntityItemInventory", "EntityResourceInventory", "CharacterEquipment",
          "Tavik::Core::EntityLevelXP", "EntitySkillCollection", "CharacterCosmetics", "CharacterRagdoll",
          "Tavik::Core::Damageable"}},
        {"no flag", [](BaseCharacter& c) { ClearFlags(c); }, {"Tavik::Core::Damageable"}},
        {"the hole's inventories",
         [](BaseCharacter& c) {
             // Resource is switched on before currency here, yet currency is expected first: the
             // order belongs to the character and doesn't depend on how the flags were set.
             ClearFlags(c);
             c.useResourceInventoryModule = c.useCurrencyInventoryModule = c.useCharacterCosmeticsModule =
                 true;
         },
         {"EntityCurrencyInventory", "EntityResourceInventory", "CharacterCosmetics",
          "Tavik::Core::Damageable"}},
        {"item before resource",
         [](BaseCharacter& c) {
             ClearFlags(c);
             c.useResourceInventoryModule = c.useItemInventoryModule = true;
         },
         {"EntityItemInventory", "EntityResourceInventory", "Tavik::Core::Damageable"}},
    };
    for (const Case& c : cases) {
        auto* character = Make<GameCharacter>("npc", c.flags);
        // The two spellings of a namespace have to agree before the comparison.
        // Tavik.Core.Damageable loses its 11-character prefix and becomes Tavik::Core::Damageable;
        // names without that prefix stay as they are.
        std::vector<std::string> got = ModuleTypes(*character);
        // Registered names carry their namespace as written at registration.
        for (std::string& name : got)
            if (name.rfind("Tavik.Core.", 0) == 0) name = "Tavik::Core::" + name.substr(11);
        EXPECT_EQ(got, c.modules) << c.name;
        // All cases use the id "npc", so each character goes before the next one is made.
        engine::DestroyImmediate(character->sceneObject());
    }
}

TEST_F(BaseCharacterTest, AClearFlagLeavesAModulePlacedInTheSceneUnregisteredAndUnloaded) {
    // The key is the character's id followed by ".saveData", and the data is stored before Make so
    // that a load would find it. The fireball entry is there to show up in the last check if the
    // module were loaded after all.
    Prefs().SetString("npc.saveData", R"({"skills":{"list":[{"skill":"fireball","slot":0}]}})");
    engine::SceneObject* object = engine::SceneObject::Create("npc");
    auto* placed = object->AddComponent<EntitySkillCollection>();
    auto* character = Make<GameCharacter>(
        "npc",
        [&](GameCharacter& c) {
            // The reference to the placed module is set while its flag stays clear, so the flag
            // alone has to keep it out.
            ClearFlags(c);
            c.skills = placed;
        },
        object);
    EXPECT_EQ(placed->owner(), nullptr);
    // The single module left is the Damageable.
    EXPECT_EQ(character->modules().size(), 1u);
    EXPECT_EQ(placed->SerializeJSON(), engine::JsonNode::parse(R"({"list":[]})"));  // nothing loaded into it
}

TEST_F(BaseCharacterTest, AllFlagsClearGiveBaseHealthAndThePlainSpeed) {
    auto* character = Make<GameCharacter>("npc", [](GameCharacter& c) {
        ClearFlags(c);
        c.baseHealth = 70;
        c.speedModifier = 0.5f;
    });
    EXPECT_EQ(character->health()->maxHealth, 70);
    EXPECT_EQ(character->health()->health, 70);
    // The default base speed of 5 times the modifier 0.5; without equipment or skills there is no
    // boost to apply.
    EXPECT_FLOAT_EQ(character->speed(), 2.5f);
}

TEST_F(BaseCharacterTest, HealthProvidersAnswerTheCharacter) {
    auto* character = Make<GameCharacter>("npc", [](GameCharacter& c) {
        ClearFlags(c);
        c.damageNumberColor = engine::Color(0, 1, 0, 1);
    });
    // Moved after creation, so the health has to ask the character for its position at the time of
    // the call. A position stored at creation would fail the checks below.
    character->transform()->SetPosition({3, 1, 4});
    Tavik::Core::Damageable* hp = character->health();
    EXPECT_EQ(hp->GetPosition(), engine::Vector3(3, 1, 4));
    // Damage numbers appear two units above the character: height 1 becomes 3.
    EXPECT_EQ(hp->GetDamageNumberPosition(), engine::Vector3(3, 3, 4));
    EXPECT_EQ(hp->GetDamageEffectPosition(), engine::Vector3(3, 1, 4));  // no rig: the head is the character
    EXPECT_EQ(hp->GetDamageNumberColor(), engine::Color(0, 1, 0, 1));
}

// ---- Stats and speed --------------------------------------------------------------------

TEST_F(BaseCharacterTest, FinalStatsAndMaximumHealthFollowTheEquipmentAndSkillStats) {
    // Flat amounts are summed over equipment and skills, and each boost is a percentage applied to
    // that sum. Health starts from baseHealth, damage from nothing. With health 20 and boost 50,
    // the maximum is (100 + 20) x 1.5 = 180.
    struct Case {
        double health, healthBoost, damage, damageBoost, skillHealth;
        double maxHealth, finalDamage;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 100, 0},       // nothing worn: baseHealth
        {20, 50, 0, 0, 0, 180, 0},     // (100 + 20) x 1.5
        {20, 0, 0, 0, 30, 150, 0},     // equipment and skills add up
        {0, -50, 10, 0, 0, 50, 10},    // a negative boost shrinks
        {0, 0, 10, 25, 0, 100, 12.5},  // 10 x 1.25
        {0, 0, 8, 100, 0, 100, 16},
    };
    for (const Case& c : cases) {
        auto* character = Make<GameCharacter>("npc");
        // Written straight into the module's stats, so no item has to be equipped. The character
        // must notice each AddStat by itself, as nothing here asks it to recalculate.
        StatCollection& worn = character->equipment->stats;
        worn.AddStat("health", c.health);
        worn.AddStat("health.boost", c.healthBoost);
        worn.AddStat("damage", c.damage);
        worn.AddStat("damage.boost", c.damageBoost);
        character->skills->stats.AddStat("health", c.skillHealth);
        EXPECT_DOUBLE_EQ(character->health()->maxHealth, c.maxHealth) << c.health << " " << c.healthBoost;
        EXPECT_DOUBLE_EQ(character->health()->health, c.maxHealth);  // every change refills
        // A boost affects its own stat only: in the row with a health boost of -50, damage stays
        // 10.
        EXPECT_DOUBLE_EQ(character->finalStats().GetStatValue("damage"), c.finalDamage);
        engine::DestroyImmediate(character->sceneObject());
    }
}

TEST_F(BaseCharacterTest, EveryStatChangeRefillsHealthToTheNewMaximum) {
    auto* character = Make<GameCharacter>("npc");
    character->health()->TakeDamage(60);
    EXPECT_EQ(character->health()->health, 40);
    character->equipment->stats.AddStat("health", 10);
    // The new maximum is 100 + 10. Health becomes 110 and not 50, so the 60 points of damage are
    // forgotten; any change of equipment during a fight therefore heals in full.
    EXPECT_EQ(character->health()->health, 110);
}

TEST_F(BaseCharacterTest, SpeedMultipliesBaseModifiersStatBoostAndTheLowestSlow) {
    struct Case {
        float baseSpeed, speedModifier;
        double speedBoost;
        std::vector<double> slows;  // one SLOWED affector per value, each from its own source
        float speed;
    };
    // The speed is base x modifier x (1 + boost / 100) x the lowest slow. The third row gives 5 x
    // 1.25 x 0.5 = 3.125. With slows of 0.5, 0.2 and 0.8 only 0.2 is used, giving 1; multiplying
    // all three would give 0.4. A boost of -100 brings the speed to exactly zero.
    const std::vector<Case> cases = {
        {5, 1, 0, {}, 5},          {5, 1, 25, {}, 6.25f},
        {5, 1, 25, {0.5}, 3.125f}, {5, 1, 0, {0.5, 0.2, 0.8}, 1.0f},  // the lowest slow counts
        {4, 0.5f, 50, {}, 3},      {5, 1, -100, {}, 0},
    };
    for (const Case& c : cases) {
        auto* character = Make<GameCharacter>("npc", [&](GameCharacter& g) {
            g.baseSpeed = c.baseSpeed;
            g.speedModifier = c.speedModifier;
        });
        character->equipment->stats.AddStat("speed.boost", c.speedBoost);
        int source = 0;
        for (double slow : c.slows)
            character->health()->affects.ApplyAffect(nullptr, Type::SLOWED, 3, slow,
                                                     "s" + std::to_string(source++));
        EXPECT_FLOAT_EQ(character->speed(), c.speed)
            << c.baseSpeed << " " << c.speedBoost << " " << c.slows.size();
        engine::DestroyImmediate(character->sceneObject());
    }
}

TEST_F(BaseCharacterTest, TheSlowEndsWithItsEffect) {
    auto* character = Make<GameCharacter>("npc");
    Frames(1);
    character->health()->affects.ApplyAffect(nullptr, Type::SLOWED, 1, 0.5, "P");
    EXPECT_FLOAT_EQ(character->speed(), 2.5f);
    // A frame lasts a quarter second, so six make 1.5 s, past the one second the slow lasts.
    Frames(6);
    EXPECT_FLOAT_EQ(character->speed(), 5.0f);
}

// ---- Start, freezing, turning, body parts -----------------------------------------------

TEST_F(BaseCharacterTest, ActionsWaitForTheAnimationAndRunAtStartInOrder) {
    // The rig is a child of the character's object and is attached before the character exists, so
    // it is there to be found when the character starts on the first frame.
    engine::SceneObject* object = engine::SceneObject::Create("npc");
    engine::SceneObject* rig = MakeRig("Rig");
    rig->transform()->SetParent(object->transform(), false);
    auto* character = Make<GameCharacter>(
        "npc", [](GameCharacter&) {}, object);
    std::vector<int> ran;
    character->DoWhenCharacterAnimationIsSet([&] { ran.push_back(1); });
    // The nested call is made while the waiting actions are being run. The animation is already
    // set by then, so action 3 runs inside action 2 and doesn't join the queue, which keeps the
    // order 1, 2, 3.
    character->DoWhenCharacterAnimationIsSet([&] {
        ran.push_back(2);
        character->DoWhenCharacterAnimationIsSet([&] { ran.push_back(3); });  // runs at once now
    });
    // Start hasn't run yet, so the actions are held even though the rig is in place.
    EXPECT_TRUE(ran.empty());
    Frames(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(character->animation.Get(), rig->GetComponent<CharacterAnimation>());
    character->DoWhenCharacterAnimationIsSet([&] { ran.push_back(4); });
    EXPECT_EQ(ran.back(), 4);
}

TEST_F(BaseCharacterTest, WithoutAnAnimationTheErrorIsLoggedAndActionsKeepWaiting) {
    // Created before the character, so that it is listening when the error is logged.
    engine::LogCapture log;
    auto* character = Make<GameCharacter>("Villager");
    bool ran = false;
    character->DoWhenCharacterAnimationIsSet([&] { ran = true; });
    Frames(2);
    EXPECT_FALSE(ran);
    // Two frames have passed and the error appears once: the search isn't reported again on every
    // frame.
    EXPECT_EQ(log.Count(engine::LogType::Error, "Character animation cannot be found on Villager"), 1);
    // Without a rig, body parts resolve to the character's own transform, so callers get a usable
    // transform and needn't test for null.
    EXPECT_EQ(character->transformHead(), character->transform());
    EXPECT_FALSE(character->IsPlayingAnimation("Death"));
    character->PlayAnimation("Death");  // forwarded to nothing
}

TEST_F(BaseCharacterTest, BodyPartsReadTheRigsBones) {
    engine::SceneObject* object = MakeRig("npc");
    auto* character = Make<GameCharacter>(
        "npc", [](GameCharacter&) {}, object);
    Frames(1);
    // Moved after the rig was found, so the bone positions must follow the object. The head sits
    // two units up in the rig, hence (1, 2, 1).
    object->transform()->SetPosition({1, 0, 1});
    EXPECT_EQ(character->transformHead()->sceneObject()->name, "Head");
    EXPECT_EQ(character->positionHead(), engine::Vector3(1, 2, 1));
    EXPECT_EQ(character->positionAboveCharacter(), engine::Vector3(1, 2, 1));
    // Bones the rig lacks fall back to the character itself.
    EXPECT_EQ(character->transformLeftFoot(), character->transform());
}

TEST_F(BaseCharacterTest, FreezingStopsTheMovementAnimationBothWaysAndTurnsAtOwnHeight) {
    engine::SceneObject* object = MakeRig("npc");
    auto* character = Make<GameCharacter>(
        "npc", [](GameCharacter&) {}, object);
    Frames(1);
    engine::Animator* animator = object->GetComponent<engine::Animator>();
    // No movement runs here, so a value is put in by hand to make the zeroing visible.
    animator->SetFloat("Speed", 3);
    character->SetFrozen(false);
    EXPECT_FALSE(character->isFrozen());
    EXPECT_EQ(animator->GetFloat("Speed"), 0);  // unfreezing zeroes it too
    // The call above has just cleared the value; without setting it again, the check after
    // freezing would pass whatever freezing did.
    animator->SetFloat("Speed", 3);
    // From the origin, the target (5, 9, 0) counts as (5, 0, 0), so the character faces +x. Using
    // the height would tilt it upwards, with a y of about 0.87.
    character->SetFrozen(true, engine::Vector3(5, 9, 0));
    EXPECT_TRUE(character->isFrozen());
    EXPECT_EQ(animator->GetFloat("Speed"), 0);
    const engine::Vector3 facing = character->transform()->forward();
    EXPECT_NEAR(facing.x, 1, 1e-5);
    EXPECT_NEAR(facing.y, 0, 1e-5);  // the target's height is ignored
}

TEST_F(BaseCharacterTest, CharacterModulesAnswerTheCharacterAsTheirOwner) {
    auto* character = Make<GameCharacter>("npc");
    EXPECT_EQ(character->cosmetics->owner(), character);
    // The owner is read through the interface, the way code walking modules() sees it, so the
    // answer must be right there and not only on the concrete class.
    Tavik::Core::IEntityModule* asModule = character->holdObjects.Get();
    EXPECT_EQ(asModule->owner(), character);
    EXPECT_EQ(static_cast<Tavik::Core::IEntityModule*>(character->ragdoll.Get())->owner(), character);
}

}  // namespace
}  // namespace worldtest
