#pragma once
// What counts as progress for a manual quest, supplied by components beside it.
//
// Sections:
//   1. QuestCollectItem (a collectable item in the world, touched by the player)
//   2. QuestHelperCollectItems (a fixed set of items; which are collected is saved)
//   3. QuestHelperCollectResources (gains of one resource by the local player)
//
// Saved record of an item helper: store = the quest's id, key "items"; a JSON array with one
// object per item, in list order, each {"collected": true when the item object is inactive}.
// Entries beyond the items, entries that are not objects and flags that are not booleans
// restore nothing. A collected item stays collected: the assignment shows only the items that
// are not, also after a restart.
//
// Main thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "framework/data/ISaveLoad.h"
#include "framework/data/Resource.h"
#include "framework/persistence/IJsonSerializable.h"
#include "framework/scene/SceneEvent.h"
#include "world/quests/Quest.h"

namespace engine {
class Collider;
class SceneObject;
}  // namespace engine

class EntityResourceInventory;

namespace Tavik::Components {

class QuestHelperCollectItems;

// ---- 1. QuestCollectItem ----------------------------------------------------------------

class QuestCollectItem : public engine::Component {
public:
    engine::Ref<QuestHelperCollectItems> questHelper;
    // Raised when the item's quest is assigned.
    Tavik::Core::SceneEvent<> onCollectable;

    void Fields(engine::FieldVisitor& v) override;
    // The world layer, a kinematic body and a sphere trigger fitted to the item's renderers.
    void OnCreate() override;
    // A touch by the player (or a part of it) collects the item.
    void OnTriggerContact(engine::Collider& other) override;
    void OnCollect();

    bool isCollected() const { return collected; }
    // Set by the helper as it restores its record.
    void MarkCollected(bool value) { collected = value; }

private:
    bool collected = false;
};

// ---- 2. QuestHelperCollectItems ---------------------------------------------------------

class QuestHelperCollectItems : public engine::Component,
                                public Tavik::Core::IJsonSerializable,
                                public Tavik::Core::ISaveLoad {
public:
    enum class SpawnType : std::int32_t { ITEMS_ALWAYS_PRESENT = 0, ITEMS_SPAWN_ON_ASSIGN = 1 };

    SpawnType spawnType = SpawnType::ITEMS_ALWAYS_PRESENT;
    std::vector<engine::Ref<engine::SceneObject>> items;
    engine::Ref<ManualProgressQuest> quest;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    // The spawn rule, then the saved record.
    void OnStart() override;

    // Counts the item while the quest is active: progress 1, the item hidden, the record saved.
    virtual bool OnCollected(engine::SceneObject* item);

    void Save() override;
    void Load() override;
    engine::JsonNode SerializeJSON() override;
    void DeserializeJSON(const engine::JsonNode& data) override;

private:
    void OnQuestAssigned();
    QuestCollectItem* ItemAt(std::size_t i) const;
};

std::span<const engine::EnumEntry> EnumNamesOf(QuestHelperCollectItems::SpawnType);

// ---- 3. QuestHelperCollectResources -----------------------------------------------------

class QuestHelperCollectResources : public engine::Component {
public:
    ResourceReference resource;
    engine::Ref<ManualProgressQuest> quest;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    // Follows the local player's gains once the player exists.
    void OnStart() override;

    // Adds the whole part of a gain of this resource to the quest.
    void OnResourceAdded(const ResourceQuantity& quantity);

private:
    engine::Ref<EntityResourceInventory> following_;
};

}  // namespace Tavik::Components
