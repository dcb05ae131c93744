/*
 * Backs weak handles with a table that maps a slot and generation to a live object or null. The
 * Object constructor claims a slot and the destructor returns it, so a handle holding the old pair
 * stops resolving even after another object takes the slot. Nothing here locks the table.
 */
#include "engine/core/Object.h"

#include <vector>

namespace engine {

namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used: a default Ref names it
    std::vector<uint32_t> freeSlots;
    std::size_t live = 0;
    int nextInstanceId = 1;
};

Table& TheTable() {
    static Table* table = new Table();  // outlives static objects destroyed at exit
    return *table;
}

}  // namespace

Object::Object() { ObjectTable::Register(this); }

Object::~Object() { ObjectTable::Unregister(this); }

void ObjectTable::Register(Object* object) {
    Table& t = TheTable();
    uint32_t slot;
    if (!t.freeSlots.empty()) {
        slot = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[slot].object = object;
    object->slot_ = slot;
    object->generation_ = t.slots[slot].generation;
    object->instanceId_ = t.nextInstanceId++;
    ++t.live;
}

void ObjectTable::Unregister(Object* object) {
    Table& t = TheTable();
    Slot& s = t.slots[object->slot_];
    if (s.object != object) return;
    s.object = nullptr;
    // A handle holding {5, 1} stays dead when slot 5 is handed out again, because the new object
    // registers as {5, 2}.
    ++s.generation;
    t.freeSlots.push_back(object->slot_);
    --t.live;
}

bool ObjectTable::IsAlive(uint32_t slot, uint32_t generation) {
    const Table& t = TheTable();
    // The null test matters too: a freed slot already carries its next generation before anyone
    // occupies it.
    return slot != 0 && slot < t.slots.size() && t.slots[slot].generation == generation &&
           t.slots[slot].object != nullptr;
}

Object* ObjectTable::Resolve(uint32_t slot, uint32_t generation) {
    return IsAlive(slot, generation) ? TheTable().slots[slot].object : nullptr;
}

std::size_t ObjectTable::LiveCount() { return TheTable().live; }

}  // namespace engine
