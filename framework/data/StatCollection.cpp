/*
 * Keeps numbers by stat id in a small ordered list and answers reads from it, for one collection
 * or summed over several. A change is written to the map first and the event raised afterwards, so
 * a subscriber reads the new values. A combined view stores no sums: it holds pointers to its
 * members with their life tokens, adds the members up when values are read and passes on the
 * events of those it hooked. Affect texts need the stat database, which supplies the prefix and
 * suffix.
 */
#include "framework/data/StatCollection.h"

// Sections: StatMap; UnsafeStatCollection (changes, rolls, reads, texts, combining, JSON);
// StatCollection; CombinedStatCollection.

#include <cmath>

#include "engine/log/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/text/NumberText.h"
#include "framework/data/StatDatabase.h"

// ---- StatMap ----------------------------------------------------------------------------

const double* StatMap::Find(std::string_view id) const {
    for (const Entry& entry : entries_) {
        // The pointer leads into the vector, so it holds only until an entry is added or the map
        // is cleared.
        if (entry.first == id) return &entry.second;
    }
    return nullptr;
}

double* StatMap::Find(std::string_view id) {
    for (Entry& entry : entries_) {
        if (entry.first == id) return &entry.second;
    }
    return nullptr;
}

double& StatMap::operator[](std::string_view id) {
    if (double* value = Find(id)) return *value;
    // Growing the vector may move the entries, which ends every pointer or reference taken
    // earlier. The id is copied, so the caller's text need not outlive the call.
    entries_.emplace_back(std::string(id), 0.0);
    return entries_.back().second;
}

// ---- UnsafeStatCollection: changes ------------------------------------------------------

UnsafeStatCollection::UnsafeStatCollection(const std::vector<StatValue>& values) {
    for (const StatValue& pair : values) {
        Stat* stat = pair.stat.Get();
        if (!stat) {
            engine::Debug::LogError("A stat value without a stat was left out of a stat collection");
            continue;
        }
        // Only the base's empty raise is reachable while the base is being built, so a fresh
        // collection is filled silently, as it should be.
        UnsafeStatCollection::AddStat(std::string_view(stat->type), pair.value, true);
    }
}

void UnsafeStatCollection::AddStat(std::string_view id, double value, bool invokeChangedEvent) {
    // A new id starts at 0, so adding 0 still creates an entry and HasStat then answers true.
    stats[id] += value;
    if (invokeChangedEvent) RaiseCollectionChanged();
}

void UnsafeStatCollection::AddStat(Stat* stat, double value, bool cullZero, bool invokeChangedEvent) {
    if (!stat) {
        engine::Debug::LogError("A stat value was added to a stat collection without a stat; nothing was added");
        return;
    }
    // This comes before the stack type is looked at, so with cullZero a multiplicative stat is not
    // multiplied by 0 either; pass false to let a 0 through.
    if (cullZero && value == 0) return;
    if (double* current = stats.Find(stat->type)) {
        if (stat->stackType == Stat::StackType::MULTIPLICATIVE) {
            *current *= value;
        } else {
            *current += value;
        }
    } else {
        // The first value is stored as it is, whatever the stack type. Multiplying into a fresh
        // entry would start from 0 and stay there; this way 1.5 and then 2 give 3.
        stats[stat->type] = value;
    }
    if (invokeChangedEvent) RaiseCollectionChanged();
}

void UnsafeStatCollection::SetStat(std::string_view id, double value, bool invokeChangedEvent) {
    // Replaces the value and ignores the stack type; an unknown id gets a new entry, even for 0.
    stats[id] = value;
    if (invokeChangedEvent) RaiseCollectionChanged();
}

void UnsafeStatCollection::SetStat(Stat* stat, double value, bool invokeChangedEvent) {
    if (!stat) {
        engine::Debug::LogError("A stat value was set in a stat collection without a stat; nothing was set");
        return;
    }
    SetStat(std::string_view(stat->type), value, invokeChangedEvent);
}

void UnsafeStatCollection::Clear(bool invokeChangedEvent) {
    stats.clear();
    // The event is raised even when the collection was already empty.
    if (invokeChangedEvent) RaiseCollectionChanged();
}

// ---- UnsafeStatCollection: rolls --------------------------------------------------------

void UnsafeStatCollection::RollStat(const Stat::MinMaxValue& roll, bool cullLessThanZero, bool invokeChangedEvent) {
    // A factor of 1 leaves the rounded draw unchanged.
    RollScaled(roll.stat.Get(), roll.minValue, roll.maxValue, 1.0, cullLessThanZero, invokeChangedEvent);
}

void UnsafeStatCollection::RollScaled(Stat* stat, double minValue, double maxValue, double factor,
                                      bool cullLessThanZero, bool invokeChangedEvent) {
    if (!stat) {
        engine::Debug::LogError("A stat roll without a stat was skipped");
        return;
    }
    // The bounds are narrowed to float for the draw, so very large or finely divided bounds lose
    // precision.
    const float draw = engine::Random::Range(static_cast<float>(minValue), static_cast<float>(maxValue));
    const double whole = std::ceil(static_cast<double>(draw));
    // The test sees the rounded number: a draw of -1.5 becomes -1 and is dropped, while -0.5
    // becomes a zero that the add below culls.
    if (whole < 0 && cullLessThanZero) return;
    // The factor is applied after rounding, so the result need not be whole: a draw of 2.3 becomes
    // 3, and a factor of 1.5 makes it 4.5. Being added by stat, it follows the stack type.
    AddStat(stat, whole * factor, true, invokeChangedEvent);
}

// ---- UnsafeStatCollection: reads --------------------------------------------------------

bool UnsafeStatCollection::HasStat(std::string_view id) const { return stats.Contains(id); }

Stat* UnsafeStatCollection::GetStat(std::string_view id) const { return Tavik::Components::StatDatabase::Get(id); }

double UnsafeStatCollection::GetStatValue(std::string_view id) const {
    const double* value = stats.Find(id);
    // An absent id reads the same as a stored 0; HasStat tells them apart.
    return value ? *value : 0.0;
}

double UnsafeStatCollection::GetStatValueAsPercentage(std::string_view id) const { return GetStatValue(id) / 100.0; }

double UnsafeStatCollection::GetStatValueAsPercentageDt(std::string_view id) const {
    // An absent id gives 1.0, which leaves a product unchanged, and -50 gives 0.5.
    return GetStatValue(id) / 100.0 + 1.0;
}

std::vector<std::string> UnsafeStatCollection::statIDs() const {
    std::vector<std::string> ids;
    ids.reserve(stats.size());
    for (const auto& [id, value] : stats) ids.push_back(id);
    return ids;
}

// ---- UnsafeStatCollection: texts --------------------------------------------------------

std::string UnsafeStatCollection::GetStatAffectString(std::string_view id) const {
    Stat* stat = GetStat(id);
    if (!stat) {
        engine::Debug::LogError("The stat \"" + std::string(id) + "\" is not in the stat database; its value is not shown");
        return std::string();
    }
    // Adding 0 turns a rounded -0 into 0, so a small negative value never shows as "-0".
    const double rounded = engine::Mathf::Round(GetStatValue(id)) + 0.0;
    return stat->prefix + engine::ToString(rounded) + stat->suffix;
}

std::string UnsafeStatCollection::GetCompleteAffectString() const {
    std::string text;
    for (const auto& [id, value] : stats) {
        // Checked here as well as in the call below, so that an unknown id leaves no blank line in
        // the text.
        if (!GetStat(id)) {
            engine::Debug::LogError("The stat \"" + id + "\" is not in the stat database; its value is not shown");
            continue;
        }
        text += GetStatAffectString(id);
        text += '\n';
    }
    return text;
}

void UnsafeStatCollection::debug() const { engine::Debug::Log(GetCompleteAffectString()); }

// ---- UnsafeStatCollection: combining ----------------------------------------------------

UnsafeStatCollection& UnsafeStatCollection::Combine(const UnsafeStatCollection& collection, bool invokeChangedEvent) {
    if (&collection == this) {
        // A collection combined with itself doubles; walk a copy so the walk never sees it grow.
        const StatMap own = stats;
        // The inner adds stay silent, so subscribers never see a half-combined collection.
        for (const auto& [id, value] : own) AddStat(std::string_view(id), value, false);
    } else {
        for (const auto& [id, value] : collection.stats) AddStat(std::string_view(id), value, false);
    }
    // Raised once at the end, even if the other collection was empty.
    if (invokeChangedEvent) RaiseCollectionChanged();
    return *this;
}

UnsafeStatCollection& UnsafeStatCollection::Combine(const std::vector<StatValue>& values, bool invokeChangedEvent) {
    // The pairs are first summed by id in a temporary collection, which also logs and drops those
    // without a stat.
    return Combine(UnsafeStatCollection(values), invokeChangedEvent);
}

// ---- UnsafeStatCollection: JSON ---------------------------------------------------------

engine::JsonNode UnsafeStatCollection::SerializeJSON() {
    engine::JsonNode list = engine::JsonNode::array();
    for (const auto& [id, value] : stats) {
        engine::JsonNode entry = engine::JsonNode::object();
        entry["stat"] = id;
        // Whole values are written as integers ({"value":25}), the rest as they are.
        if (std::trunc(value) == value && std::abs(value) < 9.0e15) {
            // Below this limit a double holds whole numbers exactly and the cast fits. Infinity
            // passes the whole-number test but not the limit, and NaN fails the first test, so
            // neither reaches the cast.
            entry["value"] = static_cast<long long>(value);
        } else {
            entry["value"] = value;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

void UnsafeStatCollection::DeserializeJSON(const engine::JsonNode& node) {
    // Old values go first and silently, so a null or wrong node leaves the collection empty
    // without raising the event.
    Clear(false);
    if (node.is_null()) return;
    if (!node.is_array()) {
        engine::Debug::LogError("Saved stats are not a list; the stat collection stays empty");
        return;
    }
    for (const engine::JsonNode& element : node) {
        if (!element.is_object()) {
            engine::Debug::LogError("A saved stat that is not an object was skipped");
            continue;
        }
        std::string id;
        if (auto stat = element.find("stat"); stat != element.end() && stat->is_string()) id = stat->get<std::string>();
        // A missing or non-numeric value counts as 0 and still makes an entry.
        double value = 0;
        if (auto number = element.find("value"); number != element.end() && number->is_number()) {
            value = number->get<double>();
        }
        // Repeated ids add up: 25 and 10 under one id load as 35. As the event is raised inside
        // the loop, a subscriber can see a partly loaded collection.
        AddStat(std::string_view(id), value, true);
    }
}

// ---- StatCollection ---------------------------------------------------------------------

void StatCollection::RaiseCollectionChanged() {
    if (onCollectionChanged.Count() > 0) onCollectionChanged.Invoke();
}

// ---- CombinedStatCollection -------------------------------------------------------------

CombinedStatCollection::CombinedStatCollection(const std::vector<StatCollection*>& collections) {
    for (StatCollection* collection : collections) {
        // Null pointers are skipped. The call names its class because an override in a derived
        // class is not reachable during construction.
        if (collection) CombinedStatCollection::Combine(*collection, true);
    }
}

CombinedStatCollection::~CombinedStatCollection() {
    for (const Member& member : members_) {
        // The life token is tested before the pointer is used, since a member may have died first.
        // Members combined without a hook have nothing to remove.
        if (StatCollection* collection = member.Get(); collection && member.hook.IsValid()) {
            collection->onCollectionChanged.Remove(member.hook);
        }
    }
}

CombinedStatCollection& CombinedStatCollection::Combine(StatCollection& collection, bool combineChangeHook) {
    for (const Member& member : members_) {
        // A dead member reads as null here, so a new collection that happens to reuse its address
        // is not taken for a duplicate.
        if (member.Get() == &collection) {
            engine::Debug::LogWarning("Tried to combine the same stat collection more than once, ignoring the duplicate");
            return *this;
        }
    }
    Member member{&collection, collection.lifeToken(), {}};
    // The subscription is kept with the member because the destructor needs it to unhook this
    // callback, which holds a bare pointer to the view.
    if (combineChangeHook) member.hook = collection.onCollectionChanged.Add([this] { RaiseCollectionChanged(); });
    members_.push_back(std::move(member));
    return *this;
}

std::vector<StatCollection*> CombinedStatCollection::combinedCollections() const {
    std::vector<StatCollection*> live;
    live.reserve(members_.size());
    for (const Member& member : members_) {
        // Records of dead members stay in the list and are passed over on each walk.
        if (StatCollection* collection = member.Get()) live.push_back(collection);
    }
    return live;
}

UnsafeStatCollection CombinedStatCollection::stats() const {
    UnsafeStatCollection sum;
    for (const Member& member : members_) {
        // Values are added by id, so members holding 1.5 and 2 of a multiplicative stat give 3.5.
        // The sum is a plain unsafe collection, so its raise reaches nobody. Each call builds it
        // anew; a caller reading many values can keep one result.
        if (StatCollection* collection = member.Get()) sum.Combine(*collection, true);
    }
    return sum;
}

void CombinedStatCollection::RaiseCollectionChanged() {
    // Runs when a hooked member changes or on a direct call. There is no cached sum to refresh, so
    // passing the event on is enough.
    if (onCollectionChanged.Count() > 0) onCollectionChanged.Invoke();
}

Stat* CombinedStatCollection::GetStat(std::string_view id) const { return Tavik::Components::StatDatabase::Get(id); }

int CombinedStatCollection::Count() const {
    int count = 0;
    for (const Member& member : members_) {
        // Counts entries without merging ids, so it can exceed the number of entries in stats().
        if (StatCollection* collection = member.Get()) count += collection->Count();
    }
    return count;
}
