#pragma once
// CharacterEquipment: the equipable items a character wears in named slots. It sums the worn
// items' stats into `stats` (which the character adds to its combined stats), saves the worn
// items in the character's record under "equipment":
//     {"list":[{"slot":"weapon","item":{"id":"sword","value":0,"level":0,"rarity":0,"stats":[]}}]}
// one element per slot record in list order, and equips its default items once the
// character's animation is known. Slot names are free texts; "weapon" holds the weapon.
//
// Sections:
//   1. Records and fields
//   2. Set-up, start and the record
//   3. Equipping and dequipping
//   4. Look-ups and stats
//
// Ownership: the module owns the worn items. EquipItem takes the item, DequipItem hands it
// back, and an item replaced in its slot is taken off and freed.
//
// Put on once: each record remembers whether its item has been put on (its owner set, its
// OnEquip run, onItemEquipped raised). Restored items are put on when the module starts, the
// defaults when the character's animation is found; whichever of the two starts comes first,
// no item is put on twice.
//
// Saving: EquipItem and DequipItem save the owner at once, except while the record loads
// and while the defaults are applied at set-up. A saved item in a slot that a default names
// is replaced by a fresh default at every start.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/serialization/Json.h"
#include "framework/data/StatCollection.h"
#include "world/characters/CharacterEntityModule.h"
#include "world/items/Item.h"

namespace Tavik::ItemSystem {
class Weapon;
}

class CharacterEquipment : public CharacterEntityModule {
public:
    // ---- 1. Records and fields ------------------------------------------------------------

    // One worn item.
    struct EquipmentSlot {
        std::string slot;
        std::unique_ptr<GameEquipableItem> item;
        // Whether the item has been put on; restored items wait for the module's start.
        bool isOn = false;
    };

    // One default item, set in the editor; only the asset's type id is used.
    struct DefaultEquipmentSlot {
        std::string slot;
        engine::Ref<GameEquipableItem> item;
        void Fields(engine::FieldVisitor& v);
    };

    std::vector<DefaultEquipmentSlot> defaultEquipment;
    engine::Event<GameEquipableItem*> onItemEquipped;
    engine::Event<GameEquipableItem*> onItemDequipped;
    // The sum of the worn items' stats; the character adds it to its combined stats.
    StatCollection stats;
    // One record per slot name, in the order the slots were first filled.
    std::vector<EquipmentSlot> slots;

    void Fields(engine::FieldVisitor& v) override;

    // ---- 2. Set-up, start and the record --------------------------------------------------

    std::string saveKey() override { return "equipment"; }
    // The owner, then the defaults once the owner's animation is known.
    void Initialize(Tavik::Core::Entity* entity) override;
    // Puts on every item not yet on (those restored from the save), in record order.
    void OnStart() override;
    engine::JsonNode SerializeJSON() override;
    // Replaces the records by the saved ones; an element without a slot name, naming no
    // equipable item, or repeating a slot name is skipped with a warning. Then UpdateStats.
    void DeserializeJSON(const engine::JsonNode& data) override;

    // ---- 3. Equipping and dequipping ------------------------------------------------------

    // Into the named slot: an item already there is taken off and freed (its record keeps
    // its place), the new one is put on, the stats are rebuilt and the owner saved.
    void EquipItem(const std::string& slot, std::unique_ptr<GameEquipableItem> item);
    // A new copy of the item database's asset with that id; an id that names no equipable
    // item changes nothing.
    void EquipItem(const std::string& slot, std::string_view id);
    // Takes the item out of the slot and returns it (it keeps its owner); none, with an
    // information line, for a slot without a record.
    std::unique_ptr<GameEquipableItem> DequipItem(const std::string& slot);

    // ---- 4. Look-ups and stats ------------------------------------------------------------

    GameEquipableItem* GetItemInSlot(std::string_view slot) const;
    bool HasItemInSlot(std::string_view slot) const { return FindSlot(slot) != nullptr; }
    std::vector<GameEquipableItem*> itemList() const;
    // The item in slot "weapon" when it is a weapon, else none.
    Tavik::ItemSystem::Weapon* currentWeapon() const;
    bool hasWeaponEquipped() const { return currentWeapon() != nullptr; }

    virtual void RaiseItemEquipped(GameEquipableItem* item) { onItemEquipped(item); }
    virtual void RaiseItemDequipped(GameEquipableItem* item) { onItemDequipped(item); }
    // Clears `stats` quietly, adds each worn item's stats in record order, then raises once.
    virtual void UpdateStats();

private:
    const EquipmentSlot* FindSlot(std::string_view slot) const;
    EquipmentSlot* FindSlot(std::string_view slot);
    void PutOn(EquipmentSlot& record);
    // OnDequip and onItemDequipped, for an item that was put on.
    void TakeOff(GameEquipableItem& item, bool wasOn);
    void SaveAfterChange();

    bool applyingDefaults_ = false;
};
