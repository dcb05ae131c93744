/*
 * Holds skills in two parallel vectors: `held_` owns the copies and their event subscriptions,
 * while `list` carries the references and slot ids that look-ups, saving and the stat sum read.
 * Index i in one must describe the same skill as index i in the other, so Append and RemoveWhere
 * always change both together. The defaults are set up first, and a saved list loaded afterwards
 * replaces them. From then on the cast and finish events of each held skill lead back to
 * UpdateStats, which builds the sum anew from the skills active at that moment.
 */
#include "world/items/EntitySkillCollection.h"

// Sections:
//   1. Registration and fields
//   2. Set-up, saving and loading
//   3. Adding, removing and looking up
//   4. Stats

#include <limits>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/types/Types.h"
#include "framework/persistence/Entity.h"
#include "world/items/SkillDatabase.h"

ENGINE_REGISTER(EntitySkillCollection, Tavik::Core::EntityModule);

// ---- 1. Registration and fields ---------------------------------------------------------

void EntitySkillCollection::SavedSkill::Fields(engine::FieldVisitor& v) {
    v("skill", skill);
    v("slotID", slotID);
}

EntitySkillCollection::EntitySkillCollection() = default;

EntitySkillCollection::~EntitySkillCollection() {
    // The held skills go with the collection; their pending end calls then find nothing.
    for (Held& held : held_) Unsubscribe(held);
}

void EntitySkillCollection::Fields(engine::FieldVisitor& v) {
    EntityModule::Fields(v);
    v("defaultSkills", defaultSkills);
}

// ---- 2. Set-up, saving and loading ------------------------------------------------------

void EntitySkillCollection::Initialize(Tavik::Core::Entity* entity) {
    EntityModule::Initialize(entity);
    // The entity loads its record after the set-up, so the defaults are not saved here.
    for (const SavedSkill& given : defaultSkills) {
        const Skill* authored = given.skill.Get();
        // Each default is appended before the next is tested, so of two defaults naming slot 0 the
        // first gets it and the second is passed over, unless the first had no copy in the
        // database.
        if (!authored || !IsSlotEmpty(given.slotID)) continue;
        std::unique_ptr<Skill> copy = Tavik::Components::SkillDatabase::CreateInstance(authored->type);
        if (!copy) {
            engine::Debug::LogWarning("The default skill " + authored->type + " is not in the skill database");
            continue;
        }
        Append(std::move(copy), given.slotID);
        onCollectionChanged.Invoke();
    }
}

engine::JsonNode EntitySkillCollection::SerializeJSON() {
    engine::JsonNode elements = engine::JsonNode::array();
    for (const SavedSkill& record : list) {
        const Skill* skill = record.skill.Get();
        // A reference that no longer resolves still writes an element, so the saved list has one
        // element per record.
        elements.push_back({{"skill", skill ? skill->type : std::string("NONE")}, {"slot", record.slotID}});
    }
    return {{"list", std::move(elements)}};
}

namespace {

// The slot of a saved element: a whole number, clamped to the 32-bit range.
bool ReadSlot(const engine::JsonNode& element, std::int32_t& slot) {
    const auto member = element.find("slot");
    if (member == element.end() || !member->is_number_integer()) return false;
    constexpr auto low = std::numeric_limits<std::int32_t>::min();
    constexpr auto high = std::numeric_limits<std::int32_t>::max();
    // The sign decides which 64-bit type is read, so the comparison happens before any narrowing.
    // A saved 3000000000 becomes 2147483647 and -3000000000 becomes -2147483648, while 2.5 was
    // already refused above as not being an integer.
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        slot = value > static_cast<std::uint64_t>(high) ? high : static_cast<std::int32_t>(value);
    } else {
        const auto value = member->get<std::int64_t>();
        slot = value < low ? low : value > high ? high : static_cast<std::int32_t>(value);
    }
    return true;
}

}  // namespace

void EntitySkillCollection::DeserializeJSON(const engine::JsonNode& data) {
    if (!data.is_object()) return;
    const auto saved = data.find("list");
    if (saved == data.end()) return;
    if (!saved->is_array()) {
        engine::Debug::LogWarning("The saved skills of " + (owner() ? owner()->type : std::string()) +
                                  " are not a list; the skills stay as they were");
        return;
    }

    // Nothing is dropped until the record is known to hold an array; the early returns above leave
    // the current skills untouched.
    for (Held& held : held_) Unsubscribe(held);
    held_.clear();
    list.clear();
    for (const engine::JsonNode& element : *saved) {
        const auto id = element.is_object() ? element.find("skill") : element.end();
        std::int32_t slot = 0;
        // The object test comes first because `id` is only a usable member position for an object;
        // `||` stops before it is dereferenced otherwise. ReadSlot runs last and fills `slot` only
        // when it succeeds.
        if (!element.is_object() || id == element.end() || !id->is_string() || !ReadSlot(element, slot)) {
            engine::Debug::LogWarning("A saved skill without a skill id and a whole slot number is skipped: " +
                                      element.dump());
            continue;
        }
        std::unique_ptr<Skill> copy = Tavik::Components::SkillDatabase::CreateInstance(id->get<std::string>());
        if (!copy) {
            engine::Debug::LogWarning("The saved skill " + id->get<std::string>() +
                                      " is not in the skill database and is skipped");
            continue;
        }
        Append(std::move(copy), slot);
    }
    // The skills held before may have been active.
    UpdateStats();
    // Append is silent, so listeners hear of the whole load once, even when every element was
    // skipped. Nothing is saved, as the data has just come from the record.
    onCollectionChanged.Invoke();
}

// ---- 3. Adding, removing and looking up -------------------------------------------------

Skill* EntitySkillCollection::Append(std::unique_ptr<Skill> skill, std::int32_t slotID) {
    Held held;
    // The callbacks capture this collection, so a skill must be unsubscribed before it leaves
    // `held_`. The subscriptions are kept beside the skill for that purpose.
    held.cast = skill->onCast.Add(this, [this] { OnSkillCast(); });
    held.finish = skill->onFinish.Add(this, [this] { OnSkillFinishedCasting(); });
    held.ready = skill->onReady.Add(this, [this] { OnSkillFinishedCooldown(); });
    // Moving the owning pointer does not move the skill itself, so this address stays valid in
    // `list` when `held_` grows or shifts.
    Skill* added = skill.get();
    held.skill = std::move(skill);
    held_.push_back(std::move(held));
    list.push_back({added, slotID});
    return added;
}

void EntitySkillCollection::Unsubscribe(Held& held) {
    // A moved-from entry has no skill and nothing left to unsubscribe.
    if (!held.skill) return;
    held.skill->onCast.Remove(held.cast);
    held.skill->onFinish.Remove(held.finish);
    held.skill->onReady.Remove(held.ready);
}

Skill* EntitySkillCollection::AddSkill(std::unique_ptr<Skill> skill, std::int32_t slotID) {
    if (!skill) return nullptr;
    // Append takes the ownership, so the raw pointer returned here is valid only while the
    // collection holds the skill.
    Skill* added = Append(std::move(skill), slotID);
    onCollectionChanged.Invoke();
    SaveOwner();
    return added;
}

Skill* EntitySkillCollection::AddSkill(std::string_view id, std::int32_t slotID) {
    std::unique_ptr<Skill> copy = Tavik::Components::SkillDatabase::CreateInstance(id);
    if (!copy) {
        engine::Debug::LogWarning("The skill " + std::string(id) + " is not in the skill database");
        return nullptr;
    }
    return AddSkill(std::move(copy), slotID);
}

template <class Matches>
void EntitySkillCollection::RemoveWhere(Matches matches) {
    // The removed copies are freed only after the lists are consistent again, so a listener
    // that runs meanwhile never finds a record without its skill.
    std::vector<Held> removed;
    // The index advances only when nothing was erased, because an erase shifts the next record
    // into place i. With slots 0, 0, 1 and slot 0 to remove, both erases happen at i = 0, and the
    // record of slot 1 is then tested there and kept.
    for (std::size_t i = 0; i < list.size();) {
        if (matches(list[i])) {
            Unsubscribe(held_[i]);
            removed.push_back(std::move(held_[i]));
            held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // The sum is rebuilt while the removed skills are still alive; they are no longer in `list`,
    // so their stats drop out.
    if (!removed.empty()) UpdateStats();
    removed.clear();
    // Raised, and the owner saved, even when no record matched.
    onCollectionChanged.Invoke();
    SaveOwner();
}

void EntitySkillCollection::RemoveSkill(std::int32_t slotID) {
    RemoveWhere([slotID](const SavedSkill& record) { return record.slotID == slotID; });
}

void EntitySkillCollection::RemoveSkill(const Skill* skill) {
    // Unlike an unmatched slot, a null skill returns at once, with no event and no save.
    if (!skill) return;
    RemoveWhere([skill](const SavedSkill& record) { return record.skill.Get() == skill; });
}

Skill* EntitySkillCollection::GetSkill(std::string_view id) const {
    for (const SavedSkill& record : list)
        if (Skill* skill = record.skill.Get(); skill && skill->type == id) return skill;
    return nullptr;
}

Skill* EntitySkillCollection::GetSkill(const Skill* skill) const {
    // Without this test a null argument would match a record whose reference no longer resolves.
    if (!skill) return nullptr;
    for (const SavedSkill& record : list)
        if (record.skill.Get() == skill) return record.skill.Get();
    return nullptr;
}

bool EntitySkillCollection::IsSlotEmpty(std::int32_t slotID) const {
    for (const SavedSkill& record : list)
        if (record.slotID == slotID) return false;
    return true;
}

// ---- 4. Stats ---------------------------------------------------------------------------

void EntitySkillCollection::UpdateStats() {
    // The `false` arguments hold back the change event, so listeners never see a half-built sum:
    // two active skills cause one event at the end.
    stats.Clear(false);
    for (const SavedSkill& record : list) {
        const Skill* skill = record.skill.Get();
        if (skill && skill->isActive) stats.Combine(skill->stats, false);
    }
    stats.RaiseCollectionChanged();
}

// UpdateStats reads isActive at this moment, so a skill has to change that flag before it raises
// onCast or onFinish for the sum to be right.
void EntitySkillCollection::OnSkillCast() { UpdateStats(); }
void EntitySkillCollection::OnSkillFinishedCasting() { UpdateStats(); }
// The sum depends on isActive alone, so the end of a cooldown needs no rebuild.
void EntitySkillCollection::OnSkillFinishedCooldown() {}
