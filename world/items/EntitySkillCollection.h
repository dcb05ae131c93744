#pragma once
// EntitySkillCollection: the skills a character holds in numbered slots, saved in the
// character's record under "skills" as {"list":[{"skill":"dash","slot":0}, ...]}.
//
// The collection owns the skill copies it holds. It sums the stats of the active skills into
// `stats`, which the character adds to its combined stats; a cast and the end of its active
// time rebuild the sum, so a skill's stats count exactly while it is active. Removing a skill
// frees it (its pending end calls then find nothing) and rebuilds the sum at once.
//
// Slot ids are not unique: only the set-up tests whether a slot is empty.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/serialization/Json.h"
#include "framework/data/StatCollection.h"
#include "framework/persistence/EntityModule.h"
#include "world/items/Skill.h"

class EntitySkillCollection : public Tavik::Core::EntityModule {
public:
    struct SavedSkill {
        // In `list` the held copy; in `defaultSkills` the authored skill, of which only the id
        // is used.
        engine::Ref<Skill> skill;
        std::int32_t slotID = 0;

        void Fields(engine::FieldVisitor& v);
    };

    // Given to a new character at set-up, each into its slot when that slot is still empty.
    std::vector<SavedSkill> defaultSkills;
    // The held skills, in the order they were added.
    std::vector<SavedSkill> list;
    engine::Event<> onCollectionChanged;
    // The sum of the active skills' stats.
    StatCollection stats;

    EntitySkillCollection();
    ~EntitySkillCollection() override;

    void Fields(engine::FieldVisitor& v) override;

    std::string saveKey() override { return "skills"; }
    void Initialize(Tavik::Core::Entity* entity) override;
    engine::JsonNode SerializeJSON() override;
    // A record without a "list" array changes nothing. Otherwise the list is replaced by the
    // record's elements; an element that is damaged or names no skill is skipped with a
    // warning, and the rest load.
    void DeserializeJSON(const engine::JsonNode& data) override;

    // Adds the skill into the slot (the slot is not tested) and saves the owner. Returns the
    // held skill; null for no skill.
    Skill* AddSkill(std::unique_ptr<Skill> skill, std::int32_t slotID);
    // A new copy of the skill with that id; an unknown id adds nothing, with a warning.
    Skill* AddSkill(std::string_view id, std::int32_t slotID);
    // Remove (and free) every record with that slot, or holding that skill; then the stats are
    // rebuilt, onCollectionChanged is raised and the owner saved.
    void RemoveSkill(std::int32_t slotID);
    void RemoveSkill(const Skill* skill);

    // The first held skill with that id, or null.
    Skill* GetSkill(std::string_view id) const;
    // The skill when this collection holds it, else null.
    Skill* GetSkill(const Skill* skill) const;
    bool IsSlotEmpty(std::int32_t slotID) const;

    void UpdateStats();
    void OnSkillCast();
    void OnSkillFinishedCasting();
    void OnSkillFinishedCooldown();

private:
    // What the collection keeps for each record of `list`, at the same index.
    struct Held {
        std::unique_ptr<Skill> skill;
        engine::Subscription cast;
        engine::Subscription finish;
        engine::Subscription ready;
    };

    // Subscribes to the skill and appends it; raises and saves nothing.
    Skill* Append(std::unique_ptr<Skill> skill, std::int32_t slotID);
    void Unsubscribe(Held& held);
    template <class Matches>
    void RemoveWhere(Matches matches);

    std::vector<Held> held_;
};
