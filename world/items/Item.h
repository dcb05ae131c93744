#pragma once
// Items: the data assets of things a character carries or wears. Play only ever works on
// runtime copies made by the item database (CreateInstance, CraftInstance), which carry a
// value, an owner and, for equipable items, stats, a rarity and a level.
//
// Sections:
//   1. Item and GameItem
//   2. EquipableItem and GameEquipableItem
//
// The chain: BaseScriptableType -> Item -> GameItem -> EquipableItem -> GameEquipableItem ->
// Weapon. GameItem and GameEquipableItem add nothing; the item database is typed by GameItem
// and the equipment by GameEquipableItem.
//
// Item JSON, as inventories, equipment and pickups store an item:
//     {"id":"sword","value":3}                                        (Item)
//     {"id":"sword","value":3,"level":2,"rarity":1,
//      "stats":[{"stat":"damage","value":4}]}                         (EquipableItem)
// Reading takes each member only when it is present and of the right kind, so a damaged
// element keeps what the asset it was copied from had: a rarity outside 0..3 reads as
// Standard, and a level is clamped to the 32-bit range.
//
// In this C++ form the item's JSON operations are the IJsonSerializable ones of
// BaseScriptableType; the item database never saves or loads its items' records.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/serialization/Json.h"
#include "framework/data/BaseScriptableType.h"
#include "framework/data/Stat.h"
#include "framework/data/StatCollection.h"
#include "world/items/Crafting.h"

namespace engine {
class SceneObject;
}

class GameCharacter;
namespace Tavik::Core {
class BasePlayerCharacter;
}

namespace Tavik::ItemSystem {

// ---- 1. Item and GameItem ---------------------------------------------------------------

class Item : public Tavik::Core::BaseScriptableType {
public:
    // The display name. It hides the asset name of engine::Object on purpose, as Stat's does.
    std::string name;
    // A number carried with the item and saved with it.
    double value = 0;
    std::shared_ptr<engine::Sprite> icon;
    engine::Ref<engine::SceneObject> templateWorldModel;
    // The character that wears it; set at run time.
    engine::Ref<GameCharacter> owner;

    void Fields(engine::FieldVisitor& v) override;

    virtual std::string displayName() const { return name; }
    virtual std::shared_ptr<engine::Sprite> displayIcon() const { return icon; }
    // A new scene copy of templateWorldModel on every read (none without one); the caller
    // owns it.
    virtual engine::SceneObject* worldModelInstance() const;
    // The item's kind: Item for every kind except weapons, which answer Weapon.
    virtual const std::type_info& itemType() const;
    virtual std::string itemTypeString() const { return "Item"; }
    virtual void SetOwner(GameCharacter* character);
    // Nothing here; equipable items roll their rarity and stats. `context` may be null.
    virtual void OnCrafted(const Crafting::Context* context);

    // The owner when it is the player character, else none.
    Tavik::Core::BasePlayerCharacter* ownerPlayer() const;

    // {"id": type, "value": value}.
    engine::JsonNode SerializeJSON() override;
    // "id" (a text) and "value" (a number), each only when present and of that kind.
    void DeserializeJSON(const engine::JsonNode& json) override;
    void OnInstanceInitialized() override {}
};

}  // namespace Tavik::ItemSystem

class GameItem : public Tavik::ItemSystem::Item {};

namespace Tavik::ItemSystem {

// ---- 2. EquipableItem and GameEquipableItem ---------------------------------------------

class EquipableItem : public GameItem {
public:
    enum class Rarity : std::int32_t { Standard = 0, Rare = 1, Unique = 2, Epic = 3 };

    // Stats every instance has.
    std::vector<StatValue> fixedStats;
    // Stats folded in by GetDynamicStats.
    std::vector<engine::Ref<Stat>> dynamicStats;
    // Ranges rolled when the item is crafted.
    std::vector<Stat::MinMaxRarityValue> craftStats;
    // The rolled stats; saved.
    UnsafeStatCollection bakedStats;
    // fixed + dynamic + baked, rebuilt by UpdateStats, which raises one change event.
    StatCollection stats;
    std::int32_t level = 0;
    Rarity rarity = Rarity::Standard;

    void Fields(engine::FieldVisitor& v) override;

    // 50, 70, 90 and 100 for Standard to Epic; 0 for any other value.
    static std::int32_t GetMaxUpgradeLevel(Rarity rarity);
    static std::string RarityName(Rarity rarity);

    virtual std::int32_t maxUpgradeLevel() const { return GetMaxUpgradeLevel(rarity); }
    // Called by the equipment when the item is put on or taken off; nothing here.
    virtual void OnEquip() {}
    virtual void OnDequip() {}
    // Each dynamic stat with the value 0, which the collection's zero culling drops.
    virtual UnsafeStatCollection GetDynamicStats() const;

    void UpdateStats();
    void SetLevel(std::int32_t newLevel);

    // The rarity's name and a blank before the name, except for Standard.
    std::string displayName() const override;
    // With a context: a uniformly drawn rarity, and each craft stat rolled into the baked
    // stats (the draw times the context's luck, zeros dropped). Without one: Standard, baked
    // stats kept. Then UpdateStats.
    void OnCrafted(const Crafting::Context* context) override;
    // The item JSON, then "level", "rarity" and "stats" (the baked stats).
    engine::JsonNode SerializeJSON() override;
    // The item's members, then "level", "rarity" and "stats" when present and of the right
    // kind, then UpdateStats.
    void DeserializeJSON(const engine::JsonNode& json) override;
    // UpdateStats, so every fresh copy has its fixed stats in `stats`.
    void OnInstanceInitialized() override { UpdateStats(); }
};

std::span<const engine::EnumEntry> EnumNamesOf(EquipableItem::Rarity);

}  // namespace Tavik::ItemSystem

class GameEquipableItem : public Tavik::ItemSystem::EquipableItem {};
