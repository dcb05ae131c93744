#pragma once
// EntityItemInventory: the loose items a character carries, in numbered slots, saved in the
// character's record under "itemInventory":
//     {"list":[{"slot":0,"item":{"id":"sword","value":0,"level":0,"rarity":1,"stats":[]}}]}
// one element per slot record, in the order the records were added.
//
// The inventory owns the items it holds: AddItem takes an item only when it accepts it, and
// RemoveItem(slot) hands the item back. Every successful add or remove saves the owner.
//
// Loading skips, with a warning, each element that names no item in the item database or has
// no usable slot number, and loads the rest; it raises no events and does not save.
//
// Kept as the interface has always had them: RemoveItem(slot) raises no onContentsChanged,
// and a slot number given by the caller is accepted even at maxSlots or above.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/serialization/Json.h"
#include "framework/persistence/EntityModule.h"
#include "world/items/Item.h"

class EntityItemInventory : public Tavik::Core::EntityModule {
public:
    struct Slot {
        std::unique_ptr<GameItem> item;
        std::int32_t slot = 0;
    };

    std::int32_t maxSlots = 32;
    engine::Event<> onContentsChanged;
    engine::Event<GameItem*> onItemAdded;
    engine::Event<GameItem*> onItemRemoved;
    // One record per occupied slot number, in the order added.
    std::vector<Slot> slots;

    void Fields(engine::FieldVisitor& v) override;

    std::string saveKey() override { return "itemInventory"; }
    // Sets the owner; the inventory starts empty.
    void Initialize(Tavik::Core::Entity* entity) override;
    engine::JsonNode SerializeJSON() override;
    void DeserializeJSON(const engine::JsonNode& data) override;

    // Into `slot`, or the first free one for -1. On success the item is moved in, the events
    // onItemAdded and onContentsChanged are raised and the owner is saved; on failure (the
    // slot is taken, or no slot is free) `item` stays with the caller.
    virtual bool AddItem(std::unique_ptr<GameItem>&& item, std::int32_t slot = -1);
    // Removes and frees the records of the item's slot; onItemRemoved (the item still alive),
    // onContentsChanged, a save.
    virtual bool RemoveItem(GameItem* item);
    // Takes the item of that slot out and returns it (none for a negative or empty slot);
    // onItemRemoved and a save.
    virtual std::unique_ptr<GameItem> RemoveItem(std::int32_t slot);
    // The slot of the first record holding the item, -1 when none.
    virtual std::int32_t GetItemSlot(const GameItem* item) const;
    virtual GameItem* GetItem(const GameItem* item) const;
    virtual GameItem* GetItem(std::int32_t slot) const;
    virtual bool HasItem(const GameItem* item) const { return GetItem(item) != nullptr; }
    virtual bool HasItem(std::int32_t slot) const { return GetItem(slot) != nullptr; }
    // The lowest slot from 0 to maxSlots - 1 without an item; -1 when all hold one.
    virtual std::int32_t FindFirstFreeSlotID() const;

private:
    // Takes the records of `slot` out, in order.
    std::vector<std::unique_ptr<GameItem>> TakeSlot(std::int32_t slot);
};
