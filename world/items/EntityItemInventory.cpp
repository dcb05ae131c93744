/*
 * Keeps a flat list of records, each pairing an owned item with a slot number, and answers
 * look-ups by scanning it from the front. AddItem and the RemoveItem overloads change the list
 * first, tell the listeners next and save the owner last, so listeners and the record both see the
 * finished change. Loading appends to the list directly instead of going through AddItem, which is
 * what keeps it free of events and saves.
 */
#include "world/items/EntityItemInventory.h"

// Sections:
//   1. Set-up and the record
//   2. Adding and removing
//   3. Look-ups

#include <algorithm>
#include <utility>

#include "engine/types/Types.h"
#include "world/items/ItemDatabase.h"
#include "world/items/ItemJson.h"

ENGINE_REGISTER(EntityItemInventory, Tavik::Core::EntityModule);

namespace {
constexpr const char* kWhere = "Item inventory";
}

// ---- 1. Set-up and the record -----------------------------------------------------------

void EntityItemInventory::Fields(engine::FieldVisitor& v) {
    EntityModule::Fields(v);
    v("maxSlots", maxSlots);
}

void EntityItemInventory::Initialize(Tavik::Core::Entity* entity) {
    EntityModule::Initialize(entity);
    slots.clear();
}

engine::JsonNode EntityItemInventory::SerializeJSON() {
    engine::JsonNode list = engine::JsonNode::array();
    // The item is dereferenced untested, so no record may hold null: AddItem refuses null, loading
    // drops failed copies, and TakeSlot erases the records it has emptied.
    for (const Slot& record : slots)
        list.push_back(engine::JsonNode{{"slot", record.slot}, {"item", record.item->SerializeJSON()}});
    return engine::JsonNode{{"list", std::move(list)}};
}

void EntityItemInventory::DeserializeJSON(const engine::JsonNode& data) {
    slots.clear();
    const engine::JsonNode* list = itemjson::SavedList(data, kWhere);
    if (!list) return;
    for (const engine::JsonNode& element : *list) {
        const std::optional<std::int32_t> slot = itemjson::Int32(element, "slot");
        if (!slot || *slot < 0) {
            engine::Debug::LogWarning(std::string(kWhere) + ": a saved item without a usable slot was skipped");
            continue;
        }
        const engine::JsonNode* saved = itemjson::Member(element, "item");
        // An element without an "item" member is passed on as an empty node, so both cases end in
        // the same null test below.
        std::unique_ptr<GameItem> item =
            Tavik::ItemSystem::ItemDatabase::CreateSavedInstance(saved ? *saved : engine::JsonNode(), kWhere);
        if (item) slots.push_back(Slot{std::move(item), *slot});
    }
}

// ---- 2. Adding and removing -------------------------------------------------------------

bool EntityItemInventory::AddItem(std::unique_ptr<GameItem>&& item, std::int32_t slot) {
    if (!item) return false;
    if (slot < 0) {
        // Any negative number asks for automatic placement, not just -1. Each refusal returns
        // before the move below, so the caller still owns the item.
        slot = FindFirstFreeSlotID();
        if (slot == -1) return false;
    } else if (HasItem(slot)) {
        return false;
    }
    // Taken before the move, which leaves `item` null; the events need the address.
    GameItem* added = item.get();
    slots.push_back(Slot{std::move(item), slot});
    onItemAdded(added);
    onContentsChanged();
    SaveOwner();
    return true;
}

std::vector<std::unique_ptr<GameItem>> EntityItemInventory::TakeSlot(std::int32_t slot) {
    std::vector<std::unique_ptr<GameItem>> taken;
    // Moving an item out leaves null in its record, and that null is the mark by which the next
    // step erases it.
    for (Slot& record : slots)
        if (record.slot == slot) taken.push_back(std::move(record.item));
    std::erase_if(slots, [](const Slot& record) { return !record.item; });
    return taken;
}

bool EntityItemInventory::RemoveItem(GameItem* item) {
    // -1 can only mean "not held" here, since neither AddItem nor loading stores a negative slot.
    const std::int32_t slot = GetItemSlot(item);
    if (slot == -1) return false;
    // Held until the listeners have seen it.
    std::vector<std::unique_ptr<GameItem>> removed = TakeSlot(slot);
    onItemRemoved(item);
    onContentsChanged();
    SaveOwner();
    return true;
}

std::unique_ptr<GameItem> EntityItemInventory::RemoveItem(std::int32_t slot) {
    if (slot < 0 || !HasItem(slot)) return nullptr;
    std::vector<std::unique_ptr<GameItem>> removed = TakeSlot(slot);
    std::unique_ptr<GameItem> item = std::move(removed.front());
    onItemRemoved(item.get());
    SaveOwner();
    return item;
}

// ---- 3. Look-ups ------------------------------------------------------------------------

std::int32_t EntityItemInventory::GetItemSlot(const GameItem* item) const {
    if (!item) return -1;
    for (const Slot& record : slots)
        if (record.item.get() == item) return record.slot;
    return -1;
}

GameItem* EntityItemInventory::GetItem(const GameItem* item) const {
    if (!item) return nullptr;
    for (const Slot& record : slots)
        if (record.item.get() == item) return record.item.get();
    return nullptr;
}

GameItem* EntityItemInventory::GetItem(std::int32_t slot) const {
    for (const Slot& record : slots)
        if (record.slot == slot) return record.item.get();
    return nullptr;
}

std::int32_t EntityItemInventory::FindFirstFreeSlotID() const {
    // With slots 0, 1 and 3 taken the result is 2; with maxSlots 4 and 0 to 3 taken it is -1, even
    // if higher numbers are free.
    for (std::int32_t slot = 0; slot < maxSlots; ++slot)
        if (!HasItem(slot)) return slot;
    return -1;
}
