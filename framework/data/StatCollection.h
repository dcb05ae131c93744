#pragma once
// Stat collections: maps from stat id to a number, as items, equipment, skills and stat
// upgrades own them, and the combined view a character reads its final values from.
//
// Sections:
//   1. StatMap (an id -> value map that keeps the order ids were first added in)
//   2. IReadableStatCollection (the read side shared by single and combined collections)
//   3. UnsafeStatCollection (the map and its operations, no change event)
//   4. StatCollection (the same, with onCollectionChanged)
//   5. CombinedStatCollection (members summed by id on every read)
//
// Combining: inside one collection, adding by Stat honours the stat's stack type (two
// multiplicative values 1.5 and 2 give 3); adding by id, Combine, DeserializeJSON and every
// combined read always add (1.5 and 2 give 3.5).
//
// Saved form: [{"stat":"health","value":25},{"stat":"speed.boost","value":10}], in
// collection order.
//
// Main thread only.

#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/serialization/Json.h"
#include "framework/data/Stat.h"
#include "framework/persistence/IJsonSerializable.h"

// ---- 1. StatMap -------------------------------------------------------------------------

// Collections hold a handful of ids, so a vector searched in order beats a hash map and gives
// the listing order for free. Ids are never removed one by one, only all at once.
class StatMap {
public:
    using Entry = std::pair<std::string, double>;

    const double* Find(std::string_view id) const;
    double* Find(std::string_view id);
    // The value of `id`, made 0 first when the id is new.
    double& operator[](std::string_view id);
    bool Contains(std::string_view id) const { return Find(id) != nullptr; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// ---- 2. IReadableStatCollection ---------------------------------------------------------

class IReadableStatCollection {
public:
    // Raised without arguments after the values changed.
    using ChangeEvent = engine::Event<>;

    virtual ~IReadableStatCollection() = default;

    // Subscribe and unsubscribe through the event itself (Add with an owner, or Remove).
    virtual ChangeEvent& collectionChanged() = 0;
    virtual void RaiseCollectionChanged() = 0;
    virtual bool HasStat(std::string_view id) const = 0;
    virtual Stat* GetStat(std::string_view id) const = 0;
    virtual double GetStatValue(std::string_view id) const = 0;
    virtual double GetStatValueAsPercentage(std::string_view id) const = 0;
    virtual double GetStatValueAsPercentageDt(std::string_view id) const = 0;
    virtual std::string GetStatAffectString(std::string_view id) const = 0;
    virtual std::string GetCompleteAffectString() const = 0;
    virtual int Count() const = 0;
};

// ---- 3. UnsafeStatCollection ------------------------------------------------------------

class UnsafeStatCollection : public Tavik::Core::IJsonSerializable {
public:
    StatMap stats;

    UnsafeStatCollection() = default;
    // Starts with a copy of `map`. The collection owns its values: a map shared with the
    // caller would let values change without the collection's event.
    explicit UnsafeStatCollection(StatMap map) : stats(std::move(map)) {}
    // Each pair added by its stat's id, in order (a pair without a stat is logged and skipped).
    explicit UnsafeStatCollection(const std::vector<StatValue>& values);
    ~UnsafeStatCollection() override = default;
    UnsafeStatCollection(const UnsafeStatCollection&) = default;
    UnsafeStatCollection& operator=(const UnsafeStatCollection&) = default;

    // Nothing here: the unsafe collection has no event.
    virtual void RaiseCollectionChanged() {}

    // Always additive, whatever the stat's stack type.
    virtual void AddStat(std::string_view id, double value, bool invokeChangedEvent = true);
    // Writes the complete affect text to the log.
    virtual void debug() const;
    // A uniform draw in [minValue, maxValue], rounded up; added by stat unless it is negative
    // and cullLessThanZero is set (a zero draw is culled by the add).
    virtual void RollStat(const Stat::MinMaxValue& roll, bool cullLessThanZero = true, bool invokeChangedEvent = true);
    // The same draw, then the whole number times the crafting context's luck is added.
    // `context` is any record with a `luck` member (the crafting context).
    template <class TContext>
        requires requires(const TContext& c) {
            { c.luck } -> std::convertible_to<double>;
        }
    void RollStat(const Stat::MinMaxRarityValue& roll, const TContext& context, bool cullLessThanZero = true,
                  bool invokeChangedEvent = true) {
        RollScaled(roll.stat.Get(), roll.minValue, roll.maxValue, static_cast<double>(context.luck), cullLessThanZero,
                   invokeChangedEvent);
    }
    // By stat: with cullZero a 0 changes nothing (no entry, no event); an id already present
    // is multiplied (MULTIPLICATIVE) or increased (ADDITIVE). A null stat is logged and changes
    // nothing.
    virtual void AddStat(Stat* stat, double value, bool cullZero = true, bool invokeChangedEvent = true);
    virtual void SetStat(std::string_view id, double value, bool invokeChangedEvent = true);
    virtual void SetStat(Stat* stat, double value, bool invokeChangedEvent = true);

    virtual bool HasStat(std::string_view id) const;
    // The stat database's stat of that id, whether or not the collection holds it.
    virtual Stat* GetStat(std::string_view id) const;
    virtual double GetStatValue(std::string_view id) const;
    virtual double GetStatValueAsPercentage(std::string_view id) const;
    // A multiplier: 10 gives 1.1.
    virtual double GetStatValueAsPercentageDt(std::string_view id) const;
    // prefix + the value rounded to a whole number (halves to even) + suffix. An id the stat
    // database does not know is logged and gives the empty text.
    virtual std::string GetStatAffectString(std::string_view id) const;
    // One affect text per id, each followed by "\n" (ids the stat database lacks are left out).
    virtual std::string GetCompleteAffectString() const;
    virtual std::vector<std::string> statIDs() const;
    virtual int Count() const { return static_cast<int>(stats.size()); }
    virtual void Clear(bool invokeChangedEvent = true);
    // Adds every entry of `collection` by id, then raises once.
    virtual UnsafeStatCollection& Combine(const UnsafeStatCollection& collection, bool invokeChangedEvent = true);
    virtual UnsafeStatCollection& Combine(const std::vector<StatValue>& values, bool invokeChangedEvent = true);

    engine::JsonNode SerializeJSON() override;
    // Clears, then adds each element by id, raising once per element. A missing node reads as
    // an empty array; any other kind of node is logged and leaves the collection empty.
    void DeserializeJSON(const engine::JsonNode& node) override;

protected:
    void RollScaled(Stat* stat, double minValue, double maxValue, double factor, bool cullLessThanZero,
                    bool invokeChangedEvent);
};

// ---- 4. StatCollection ------------------------------------------------------------------

class StatCollection : public UnsafeStatCollection, public IReadableStatCollection {
public:
    ChangeEvent onCollectionChanged;

    StatCollection() = default;
    explicit StatCollection(StatMap map) : UnsafeStatCollection(std::move(map)) {}
    explicit StatCollection(const std::vector<StatValue>& values) : UnsafeStatCollection(values) {}
    // A copy takes the values only: the subscribers and the combined collections that hooked
    // the original stay with the original.
    StatCollection(const StatCollection& other) : UnsafeStatCollection(other) {}
    StatCollection& operator=(const StatCollection& other) {
        UnsafeStatCollection::operator=(other);
        return *this;
    }

    ChangeEvent& collectionChanged() override { return onCollectionChanged; }
    void RaiseCollectionChanged() override;

    // The read operations, shared with the unsafe base.
    bool HasStat(std::string_view id) const override { return UnsafeStatCollection::HasStat(id); }
    Stat* GetStat(std::string_view id) const override { return UnsafeStatCollection::GetStat(id); }
    double GetStatValue(std::string_view id) const override { return UnsafeStatCollection::GetStatValue(id); }
    double GetStatValueAsPercentage(std::string_view id) const override {
        return UnsafeStatCollection::GetStatValueAsPercentage(id);
    }
    double GetStatValueAsPercentageDt(std::string_view id) const override {
        return UnsafeStatCollection::GetStatValueAsPercentageDt(id);
    }
    std::string GetStatAffectString(std::string_view id) const override {
        return UnsafeStatCollection::GetStatAffectString(id);
    }
    std::string GetCompleteAffectString() const override { return UnsafeStatCollection::GetCompleteAffectString(); }
    int Count() const override { return UnsafeStatCollection::Count(); }

    using UnsafeStatCollection::Combine;
    StatCollection& Combine(const StatCollection& collection, bool invokeChangedEvent = true) {
        UnsafeStatCollection::Combine(collection, invokeChangedEvent);
        return *this;
    }

    // Reads as expired once this collection is gone, so a combined collection never touches a
    // member that died before it.
    std::weak_ptr<const void> lifeToken() const { return lifeToken_; }

private:
    std::shared_ptr<const char> lifeToken_ = std::make_shared<const char>('\0');
};

// ---- 5. CombinedStatCollection ----------------------------------------------------------

// Sums its members by id on every read. It does not own them; a member that is destroyed
// first simply drops out of the sums. Members are never removed otherwise.
class CombinedStatCollection : public IReadableStatCollection {
public:
    ChangeEvent onCollectionChanged;

    CombinedStatCollection() = default;
    // Each collection combined with its change hook, in order.
    explicit CombinedStatCollection(const std::vector<StatCollection*>& collections);
    // Unhooks from the members that are still alive, so none of them calls into a freed view.
    ~CombinedStatCollection() override;
    // The hooks capture this object: it cannot be copied or moved.
    CombinedStatCollection(const CombinedStatCollection&) = delete;
    CombinedStatCollection& operator=(const CombinedStatCollection&) = delete;

    // Adds a member; with combineChangeHook its change event raises this one. A collection
    // that is already a member is refused with a warning. Adding raises nothing.
    virtual CombinedStatCollection& Combine(StatCollection& collection, bool combineChangeHook = true);

    // The live members, in the order they were combined.
    std::vector<StatCollection*> combinedCollections() const;
    // A new collection holding the members' sums by id.
    UnsafeStatCollection stats() const;

    ChangeEvent& collectionChanged() override { return onCollectionChanged; }
    void RaiseCollectionChanged() override;
    bool HasStat(std::string_view id) const override { return stats().HasStat(id); }
    Stat* GetStat(std::string_view id) const override;
    double GetStatValue(std::string_view id) const override { return stats().GetStatValue(id); }
    double GetStatValueAsPercentage(std::string_view id) const override {
        return stats().GetStatValueAsPercentage(id);
    }
    double GetStatValueAsPercentageDt(std::string_view id) const override {
        return stats().GetStatValueAsPercentageDt(id);
    }
    std::string GetStatAffectString(std::string_view id) const override { return stats().GetStatAffectString(id); }
    std::string GetCompleteAffectString() const override { return stats().GetCompleteAffectString(); }
    // The sum of the members' counts: an id held by two members counts twice.
    int Count() const override;

private:
    struct Member {
        StatCollection* collection = nullptr;
        std::weak_ptr<const void> alive;
        engine::Subscription hook;
        StatCollection* Get() const { return alive.expired() ? nullptr : collection; }
    };
    std::vector<Member> members_;
};
