// Cosmetics: texture and material swaps on show, and the transfer of a cosmetic to another
// character as flying pickups: worn on the last arrival, the slot checks made before anything
// moves, and a target that goes away mid-flight.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "tests/world/interaction/PickupFixture.h"
#include "world/characters/CharacterCosmetics.h"
#include "world/characters/CosmeticItem.h"

namespace worldtest {
namespace {

// Builds on the pickup fixture, since a transferred cosmetic travels as pickups. It offers a
// database with a scarf and a hat, characters that have a slot for each, and helpers that read the
// worn flag, the saved text and the number of pickups in flight.
class CosmeticsTransferTest : public PickupFixture {
protected:
    CosmeticsTransferTest() {
        auto* database = engine::SceneObject::Create("CosmeticDatabase")
                             ->AddComponent<Tavik::Components::CosmeticItemDatabase>();
        for (const char* id : {"scarf", "hat"}) {
            auto item = std::make_unique<CosmeticItem>();
            item->type = id;
            item->name = std::string("The ") + id;
            item->worldModel = MakeModel(std::string(id) + "Model");
            // The database is given a plain pointer, taken before the owner moves into items;
            // moving a unique_ptr leaves the object where it is, so the pointer stays good.
            database->list.emplace_back(item.get());
            items.push_back(std::move(item));
        }
    }

    // A character wearing (or not) a scarf of `parts` objects and a hat without objects.
    GameCharacter* Dressed(const std::string& type, int parts, bool wearing) {
        engine::SceneObject* object = MakeRig(type);
        return Make<GameCharacter>(
            type,
            [&](GameCharacter& c) {
                // The module and its slots are filled inside the callback that Make runs on the
                // character, not after Make has returned.
                c.cosmetics = object->AddComponent<CharacterCosmetics>();
                CharacterCosmetics::Cosmetic scarf;
                scarf.cosmetic = CosmeticItemReference("scarf");
                scarf.isActive = wearing;
                for (int i = 0; i < parts; ++i) {
                    engine::SceneObject* part = MakeModel("Part" + std::to_string(i));
                    part->transform()->SetParent(object->transform(), false);
                    // Parts are stacked one unit apart, at heights 1, 2 and 3 for three parts, so
                    // they don't share one position.
                    part->transform()->SetLocalPosition({0, 1.0f + i, 0});
                    scarf.objects.emplace_back(part);
                }
                // The hat's object list stays empty on purpose: such a cosmetic has no parts to
                // send and takes the path that flies its world model.
                CharacterCosmetics::Cosmetic hat;
                hat.cosmetic = CosmeticItemReference("hat");
                hat.isActive = wearing;
                c.cosmetics->cosmetics.push_back(scarf);
                c.cosmetics->cosmetics.push_back(hat);
            },
            object);
    }
    static bool Wears(GameCharacter* c, const char* type) { return c->cosmetics->GetCosmetic(type)->isActive; }
    static std::string Saved(const std::string& type) { return Prefs().GetString(type + ".saveData"); }
    // Counts the pickups already marked as collected, which is the state they are in while they
    // fly to the target; the flag adds 0 or 1.
    static int Flying() {
        int n = 0;
        for (PickupGeneric* p : engine::FindObjectsOfType<PickupGeneric>()) n += p->isCollected;
        return n;
    }

    // Owns the cosmetics that the database list points to, so it must keep them for as long as a
    // test uses the database.
    std::vector<std::unique_ptr<CosmeticItem>> items;
};

TEST_F(CosmeticsTransferTest, ShowAppliesTextureThenMaterialSwapsAndHideKeepsThem) {
    GameCharacter* npc = Dressed("npc", 1, false);
    auto* renderer = npc->sceneObject()->AddComponent<engine::MeshRenderer>();
    auto* other = npc->sceneObject()->AddComponent<engine::MeshRenderer>();
    auto texture = std::make_shared<engine::Texture2D>(2, 2);
    auto gold = std::make_shared<engine::Material>();
    CharacterCosmetics::Cosmetic* scarf = npc->cosmetics->GetCosmetic("scarf");
    scarf->textureSwaps.push_back({renderer, texture});
    scarf->materialSwaps.push_back({other, gold});
    // This renderer is in both lists, so ending up with gold shows that the material swap is
    // applied after the texture swap, whatever order they were added in.
    scarf->textureSwaps.push_back({other, texture});  // then replaced by the material swap

    npc->cosmetics->Show("scarf");
    EXPECT_EQ(renderer->material()->mainTexture(), texture);
    EXPECT_EQ(other->sharedMaterial(), gold);
    npc->cosmetics->Hide("scarf");
    EXPECT_EQ(renderer->material()->mainTexture(), texture);
    EXPECT_EQ(other->sharedMaterial(), gold);
}

TEST_F(CosmeticsTransferTest, AThreeObjectCosmeticIsWornOnTheLastArrivalAndSavedOnBoth) {
    GameCharacter* npc = Dressed("npc", 3, true);
    GameCharacter* hero = Dressed("hero", 3, false);
    Frames(1);
    int completed = 0;
    // The check inside the completion fixes the order on arrival: the hero's slot is switched on
    // first, then the caller is told.
    npc->cosmetics->TransferToCharacter("scarf", hero, [&] {
        ++completed;
        EXPECT_TRUE(Wears(hero, "scarf")) << "worn before the completion";
    });
    EXPECT_FALSE(Wears(npc, "scarf"));  // at once
    EXPECT_NE(Saved("npc").find(R"({"cosmetic":"scarf","isActive":false})"), std::string::npos);
    EXPECT_EQ(Flying(), 3);
    EXPECT_FALSE(Wears(hero, "scarf"));
    // At 1.4 s the scarf is not yet worn and at 1.6 s it is, so the last of the three pickups
    // lands between the two.
    Frames(14, 0.1f);
    EXPECT_FALSE(Wears(hero, "scarf"));
    Frames(2, 0.1f);
    EXPECT_TRUE(Wears(hero, "scarf"));
    EXPECT_NE(Saved("hero").find(R"({"cosmetic":"scarf","isActive":true})"), std::string::npos);
    EXPECT_EQ(completed, 1);
    // Two more seconds would expose a completion that ran once per pickup instead of once per
    // transfer.
    Frames(20, 0.1f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Flying(), 0);  // arrived pickups leave the world
}

TEST_F(CosmeticsTransferTest, ACosmeticWithoutObjectsFliesAsItsWorldModelToTheRightHand) {
    GameCharacter* npc = Dressed("npc", 0, true);
    GameCharacter* hero = Dressed("hero", 0, false);
    Frames(1);
    int completed = 0;
    npc->cosmetics->TransferToCharacter("hat", hero, [&] { ++completed; });
    std::vector<PickupGeneric*> flying = engine::FindObjectsOfType<PickupGeneric>();
    ASSERT_EQ(flying.size(), 1u);
    // The pickup carries the item's name, "The hat", and not its type id "hat".
    EXPECT_EQ(flying[0]->data.value("value", ""), "The hat");
    Frames(16, 0.1f);
    EXPECT_TRUE(Wears(hero, "hat"));
    EXPECT_FALSE(Wears(npc, "hat"));
    EXPECT_EQ(completed, 1);
}

TEST_F(CosmeticsTransferTest, SlotsAreCheckedBeforeAnythingMoves) {
    engine::LogCapture log;
    GameCharacter* npc = Dressed("npc", 3, true);
    GameCharacter* fewer = Dressed("fewer", 2, false);
    GameCharacter* bare = MakeCharacter("bare", [](GameCharacter& c) { c.useCharacterCosmeticsModule = false; });
    Frames(1);
    struct Case {
        const char* type;
        GameCharacter* target;
        const char* warning;
    };
    // The order of the rows matters, because one log collects the warnings of them all and two
    // rows expect the same text.
    const Case cases[] = {{"boots", fewer, "this character has no slot for it"},
                          {"scarf", bare, "the target has no cosmetics"},
                          {"scarf", nullptr, "the target has no cosmetics"},
                          {"scarf", fewer, "the target's slot has fewer objects"}};
    for (const Case& c : cases) {
        int completed = 0;
        npc->cosmetics->TransferToCharacter(c.type, c.target, [&] { ++completed; });
        // The bare target logs "the target has no cosmetics" for the first time, so 1 is expected;
        // the null target logs it again, so the count is 1 + 1 = 2.
        EXPECT_EQ(log.Count(engine::LogType::Warning, c.warning), 1 + (c.target == nullptr)) << c.warning;
        EXPECT_TRUE(Wears(npc, "scarf"));
        EXPECT_EQ(engine::FindObjectsOfType<PickupGeneric>().size(), 0u);
        // Two seconds is longer than a flight takes, so a transfer that had started in spite of
        // the warning would show up in the completion count.
        Frames(20, 0.1f);
        EXPECT_EQ(completed, 0);
    }
    EXPECT_FALSE(Wears(fewer, "scarf"));
}

TEST_F(CosmeticsTransferTest, ATargetDestroyedMidFlightIsNeverTouched) {
    GameCharacter* npc = Dressed("npc", 2, true);
    GameCharacter* hero = Dressed("hero", 2, false);
    Frames(1);
    int completed = 0;
    npc->cosmetics->TransferToCharacter("scarf", hero, [&] { ++completed; });
    // Half a second in, the pickups are still on their way; in the three-part transfer above the
    // scarf was not worn even after 1.4 s.
    Frames(5, 0.1f);
    engine::Destroy(hero->sceneObject());
    Frames(20, 0.1f);
    // The completion still runs, once, so a caller waiting for it is not left hanging. The scarf
    // does not go back to the giver: losing the target does not undo the hide made at the start.
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(Wears(npc, "scarf"));
}

}  // namespace
}  // namespace worldtest
