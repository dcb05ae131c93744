/*
 * Holds a character's equipped items by slot name, tells items and listeners when one goes on or
 * off, and sums the items' stats. Items arrive as configured defaults, from a saved record or
 * through EquipItem. Loaded items are stored as not yet on, and OnStart puts them on; EquipItem
 * does so immediately. Item code and listeners may change the slots or destroy this component
 * during those calls, so slots are looked up again and the component is tested afterwards. Changes
 * made through EquipItem and DequipItem end with a stats rebuild and, unless defaults are being
 * applied or the entity is loading, a save.
 */
#include "world/items/CharacterEquipment.h"

// Sections:
//   1. Fields
//   2. Set-up, start and the record
//   3. Equipping and dequipping
//   4. Look-ups and stats

#include <utility>

#include "engine/log/Debug.h"
#include "engine/types/Types.h"
#include "framework/persistence/Entity.h"
#include "world/items/ItemDatabase.h"
#include "world/items/ItemJson.h"
#include "world/items/Weapon.h"

ENGINE_REGISTER(CharacterEquipment, CharacterEntityModule);

namespace {
constexpr const char* kWhere = "Equipment";
constexpr const char* kWeaponSlot = "weapon";
}  // namespace

// ---- 1. Fields --------------------------------------------------------------------------

void CharacterEquipment::DefaultEquipmentSlot::Fields(engine::FieldVisitor& v) {
    v("slot", slot);
    v("item", item);
}

void CharacterEquipment::Fields(engine::FieldVisitor& v) {
    CharacterEntityModule::Fields(v);
    v("defaultEquipment", defaultEquipment);
}

// ---- 2. Set-up, start and the record ----------------------------------------------------

void CharacterEquipment::Initialize(Tavik::Core::Entity* entity) {
    CharacterEntityModule::Initialize(entity);
    GameCharacter* character = owner();
    if (!character) return;
    // The callback may run later than this call, so it holds a reference it can test instead of
    // relying on this.
    engine::Ref<CharacterEquipment> self(this);
    character->DoWhenCharacterAnimationIsSet([self] {
        CharacterEquipment* equipment = self.Get();
        if (!equipment) return;
        // Copied first: an equip listener may change the list.
        std::vector<std::pair<std::string, std::string>> defaults;
        for (const DefaultEquipmentSlot& entry : equipment->defaultEquipment)
            if (const GameEquipableItem* asset = entry.item.Get()) defaults.emplace_back(entry.slot, asset->type);
        // While set, SaveAfterChange does nothing, so applying three defaults does not write the
        // owner three times.
        equipment->applyingDefaults_ = true;
        for (const auto& [slot, id] : defaults) {
            // Equipping the previous default may have destroyed this component, so it is tested
            // before each step.
            if (!self) return;
            equipment->EquipItem(slot, std::string_view(id));
        }
        equipment->applyingDefaults_ = false;
    });
}

// Puts on the items that DeserializeJSON stored with isOn false; those already on are skipped, so
// they do not get a second OnEquip.
void CharacterEquipment::OnStart() {
    CharacterEntityModule::OnStart();
    engine::Ref<CharacterEquipment> self(this);
    // By index, found again after each step: a listener may equip or dequip meanwhile.
    for (std::size_t i = 0; self && i < slots.size(); ++i)
        if (!slots[i].isOn && slots[i].item) PutOn(slots[i]);
}

engine::JsonNode CharacterEquipment::SerializeJSON() {
    engine::JsonNode list = engine::JsonNode::array();
    // Slots without an item are left out, and whether an item was on is not recorded.
    for (const EquipmentSlot& record : slots)
        if (record.item) list.push_back(engine::JsonNode{{"slot", record.slot}, {"item", record.item->SerializeJSON()}});
    return engine::JsonNode{{"list", std::move(list)}};
}

void CharacterEquipment::DeserializeJSON(const engine::JsonNode& data) {
    slots.clear();
    static const engine::JsonNode kNoElements = engine::JsonNode::array();
    const engine::JsonNode* list = itemjson::SavedList(data, kWhere);
    // Without a list the stats are still rebuilt: the emptied slots add nothing.
    for (const engine::JsonNode& element : list ? *list : kNoElements) {
        const std::optional<std::string> slot = itemjson::Text(element, "slot");
        if (!slot) {
            engine::Debug::LogWarning(std::string(kWhere) + ": a saved item without a slot name was skipped");
            continue;
        }
        // The first entry for a slot wins, which keeps slot names unique; FindSlot returns only
        // the first match.
        if (FindSlot(*slot)) {
            engine::Debug::LogWarning(std::string(kWhere) + ": a second saved item for slot '" + *slot +
                                      "' was skipped");
            continue;
        }
        const engine::JsonNode* saved = itemjson::Member(element, "item");
        std::unique_ptr<GameEquipableItem> item = Tavik::ItemSystem::ItemDatabase::CreateSavedInstance<GameEquipableItem>(
            saved ? *saved : engine::JsonNode(), kWhere);
        // An item that could not be created leaves no slot behind. The false marks it as not yet
        // on, so OnEquip waits for OnStart.
        if (item) slots.push_back(EquipmentSlot{*slot, std::move(item), false});
    }
    UpdateStats();
}

// ---- 3. Equipping and dequipping --------------------------------------------------------

void CharacterEquipment::PutOn(EquipmentSlot& record) {
    // Marked first, so code called from here already sees the item as on. The owner is set before
    // OnEquip so the item can use it there. The record is not touched after OnEquip, because a
    // change to the slots could move it in memory.
    record.isOn = true;
    GameEquipableItem* item = record.item.get();
    item->SetOwner(owner());
    item->OnEquip();
    RaiseItemEquipped(item);
}

void CharacterEquipment::TakeOff(GameEquipableItem& item, bool wasOn) {
    // An item that was loaded but never put on leaves without OnDequip or an event, so the two
    // stay paired.
    if (!wasOn) return;
    item.OnDequip();
    RaiseItemDequipped(&item);
}

void CharacterEquipment::SaveAfterChange() {
    if (applyingDefaults_) return;
    if (Tavik::Core::Entity* entity = owner(); entity && entity->isLoading()) return;
    SaveOwner();
}

void CharacterEquipment::EquipItem(const std::string& slot, std::unique_ptr<GameEquipableItem> item) {
    if (!item) return;
    engine::Ref<CharacterEquipment> self(this);
    // The old item stays alive until its listeners have seen it go.
    std::unique_ptr<GameEquipableItem> old;
    if (EquipmentSlot* record = FindSlot(slot)) {
        const bool wasOn = record->isOn;
        // The slot is emptied before the events, so a listener that looks it up no longer finds
        // the outgoing item.
        old = std::move(record->item);
        record->isOn = false;
        if (old) TakeOff(*old, wasOn);
        if (!self) return;
    }
    // Searched again because a listener may have added or removed slots, which would leave the
    // earlier pointer dangling.
    EquipmentSlot* record = FindSlot(slot);
    if (!record) {
        slots.push_back(EquipmentSlot{slot, nullptr, false});
        record = &slots.back();
    }
    record->item = std::move(item);
    PutOn(*record);
    if (!self) return;
    UpdateStats();
    SaveAfterChange();
}

void CharacterEquipment::EquipItem(const std::string& slot, std::string_view id) {
    std::unique_ptr<GameItem> made = Tavik::ItemSystem::ItemDatabase::CreateInstance(id);
    // An unknown id or an item that cannot be equipped ends here, and the slot keeps what it had.
    // Ownership is released only after this check, so a rejected item is still freed.
    if (!dynamic_cast<GameEquipableItem*>(made.get())) return;
    EquipItem(slot, std::unique_ptr<GameEquipableItem>(static_cast<GameEquipableItem*>(made.release())));
}

std::unique_ptr<GameEquipableItem> CharacterEquipment::DequipItem(const std::string& slot) {
    EquipmentSlot* record = FindSlot(slot);
    if (!record) {
        engine::Debug::Log("There was no item in slot '" + slot + "' to dequip");
        return nullptr;
    }
    const bool wasOn = record->isOn;
    // The item is moved out before its record is erased, otherwise the erase would destroy it. The
    // record pointer must not be used after the erase.
    std::unique_ptr<GameEquipableItem> item = std::move(record->item);
    std::erase_if(slots, [&](const EquipmentSlot& r) { return &r == record; });
    engine::Ref<CharacterEquipment> self(this);
    if (item) TakeOff(*item, wasOn);
    // The caller receives the item even when a listener destroyed this component; only the stats
    // and the save are skipped.
    if (!self) return item;
    UpdateStats();
    SaveAfterChange();
    return item;
}

// ---- 4. Look-ups and stats --------------------------------------------------------------

const CharacterEquipment::EquipmentSlot* CharacterEquipment::FindSlot(std::string_view slot) const {
    for (const EquipmentSlot& record : slots)
        if (record.slot == slot) return &record;
    return nullptr;
}

CharacterEquipment::EquipmentSlot* CharacterEquipment::FindSlot(std::string_view slot) {
    for (EquipmentSlot& record : slots)
        if (record.slot == slot) return &record;
    return nullptr;
}

GameEquipableItem* CharacterEquipment::GetItemInSlot(std::string_view slot) const {
    const EquipmentSlot* record = FindSlot(slot);
    return record ? record->item.get() : nullptr;
}

std::vector<GameEquipableItem*> CharacterEquipment::itemList() const {
    std::vector<GameEquipableItem*> items;
    for (const EquipmentSlot& record : slots)
        if (record.item) items.push_back(record.item.get());
    return items;
}

Tavik::ItemSystem::Weapon* CharacterEquipment::currentWeapon() const {
    // Gives null both for an empty slot and for an item there that is not a Weapon.
    return dynamic_cast<Tavik::ItemSystem::Weapon*>(GetItemInSlot(kWeaponSlot));
}

void CharacterEquipment::UpdateStats() {
    // Totals are rebuilt from nothing, so a removed item leaves no remainder. Items stored but not
    // yet on count as well. The change is raised after the last slot, so its listeners read
    // finished totals.
    stats.Clear(false);
    for (const EquipmentSlot& record : slots)
        if (record.item) stats.Combine(record.item->stats, false);
    stats.RaiseCollectionChanged();
}
