#pragma once
// PropertyTree: a node of the publisher's generic value tree (configuration, patches, cache
// metadata, request and reply bodies). Leaves are text properties, inner nodes are sub-trees;
// a node whose keys are "0", "1", ... in order is a list (HasSequentialLayout).
//
// Sections:
//   1. OrderedEntries: the insertion-ordered dictionaries that hold the entries
//   2. PropertyTree
//
// Both dictionaries keep insertion order, and the JSON writer relies on it: it writes every
// property first and then every sub-tree, each group in the order it was added. A key names a
// property or a sub-tree, never both. Sub-trees and properties are shared by reference, so a
// caller that keeps a property keeps observing the value inside the tree.
//
// Refusals (a key already taken, for one) go through Exceptions::Throw: depending on the
// diagnostics policy they are raised or only logged, and then the operation gives none or
// false and changes nothing.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "publisher/core/json/JsonProperty.h"
#include "publisher/core/json/NodeArena.h"
#include "publisher/core/json/SmartProperty.h"

namespace Mirelo {

class PropertyTree;
using PropertyPtr = std::shared_ptr<SmartProperty<std::string>>;
using PropertyTreePtr = std::shared_ptr<PropertyTree>;

// ---- 1. OrderedEntries -------------------------------------------------------------------------

// A small insertion-ordered dictionary from text to V. Lookups in a few entries scan the list;
// from kIndexThreshold entries on a hash index answers them. Entries whose keys are their own
// positions ("0", "1", ... in order, as in a list) need no index at all: a key is found by
// its number, so long lists are built and searched without hashing a single key.
template <class V>
class OrderedEntries {
public:
    using Entry = std::pair<std::string, V>;

    OrderedEntries() = default;
    // Tables of a tree read from a document start in the document's arena.
    explicit OrderedEntries(NodeArena* arena) : entries_(StorageAllocator<Entry>(arena)) {}

    const V* Find(std::string_view key) const {
        const std::ptrdiff_t at = IndexOf(key);
        return at < 0 ? nullptr : &entries_[static_cast<std::size_t>(at)].second;
    }
    std::ptrdiff_t IndexOf(std::string_view key) const {
        if (dense_) {
            const std::ptrdiff_t at = PositionOf(key);
            return at >= 0 && static_cast<std::size_t>(at) < entries_.size() ? at : -1;
        }
        if (!index_.empty()) {
            auto it = index_.find(key);
            return it == index_.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
        }
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].first == key) return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }
    // The caller has made sure that the key is not present. The key is made in place.
    void Append(std::string_view key, V value) {
        if (dense_ && PositionOf(key) != static_cast<std::ptrdiff_t>(entries_.size())) dense_ = false;
        entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(std::move(value)));
        if (dense_) return;
        if (!index_.empty()) {
            index_.emplace(entries_.back().first, entries_.size() - 1);
        } else if (entries_.size() >= kIndexThreshold) {
            Reindex();
        }
    }
    // The caller has made sure that the key is not present.
    void Append(std::string key, V value) {
        if (dense_ && PositionOf(key) != static_cast<std::ptrdiff_t>(entries_.size())) {
            dense_ = false;
            entries_.emplace_back(std::move(key), std::move(value));
            Reindex();
            return;
        }
        entries_.emplace_back(std::move(key), std::move(value));
        if (dense_) return;
        if (!index_.empty()) {
            index_.emplace(entries_.back().first, entries_.size() - 1);
        } else if (entries_.size() >= kIndexThreshold) {
            Reindex();
        }
    }
    bool Erase(std::string_view key) {
        const std::ptrdiff_t at = IndexOf(key);
        if (at < 0) return false;
        entries_.erase(entries_.begin() + at);
        if (dense_ && static_cast<std::size_t>(at) != entries_.size()) dense_ = false;
        if (!dense_) Reindex();
        return true;
    }
    void Reserve(std::size_t count) { entries_.reserve(count); }
    void Clear() {
        entries_.clear();
        index_.clear();
        dense_ = true;
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const Entry& operator[](std::size_t i) const { return entries_[i]; }

private:
    static constexpr std::size_t kIndexThreshold = 12;

    // The number a key spells in plain decimal ("0", "17"; not "017", "+1" or ""), else -1.
    static std::ptrdiff_t PositionOf(std::string_view key) {
        if (key.empty() || key.size() > 18 || (key.size() > 1 && key[0] == '0')) return -1;
        std::ptrdiff_t value = 0;
        for (char c : key) {
            if (c < '0' || c > '9') return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    }

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    void Reindex() {
        index_.clear();
        if (dense_ || entries_.size() < kIndexThreshold) return;
        index_.reserve(entries_.size() * 2);
        for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    }

    std::vector<Entry, StorageAllocator<Entry>> entries_;
    // Every key so far is its own position.
    bool dense_ = true;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> index_;
};

// ---- 2. PropertyTree ---------------------------------------------------------------------------

class PropertyTree {
public:
    static constexpr char ConfigTreeSeparatorChar = '/';

    PropertyTree() = default;
    // A tree whose tables start in a document's arena (the reader's trees).
    explicit PropertyTree(NodeArena* arena) : properties_(arena), propertyTrees_(arena) {}
    PropertyTree(const PropertyTree&) = delete;
    PropertyTree& operator=(const PropertyTree&) = delete;
    ~PropertyTree();

    // The node is a list: its keys are the element indexes in order.
    bool HasSequentialLayout = false;
    // Held back by the tree update while a patch is being merged.
    bool disableEvents = false;
    engine::Event<> ObjectChanged;

    const OrderedEntries<PropertyPtr>& Properties() const { return properties_; }
    const OrderedEntries<PropertyTreePtr>& PropertyTrees() const { return propertyTrees_; }

    // The property under the key, or along a "/" path through sub-trees; none when absent.
    PropertyPtr GetProperty(std::string_view key) const;
    // As above, but a missing property is created with the default value, and so are the
    // missing sub-trees along the path.
    PropertyPtr GetProperty(std::string_view key, std::string_view defaultValue);
    // The sub-tree under the key or along a "/" path. A path whose segment does not resolve
    // logs a warning; a plain key that is missing gives none silently.
    PropertyTreePtr GetPropertyTree(std::string_view key) const;

    bool ContainsPropertyKey(std::string_view key) const;
    bool ContainsPropertyTreeKey(std::string_view key) const;
    bool ContainsKey(std::string_view key) const { return ContainsPropertyKey(key) || ContainsPropertyTreeKey(key); }

    // Adds a property; a key already in use is refused. Gives the property, or none.
    PropertyPtr AddProperty(std::string key, std::string text);
    PropertyPtr AddProperty(std::string key, PropertyPtr property);
    // Sets the value of the existing property (raising its notification on a change) or adds one.
    PropertyPtr AddOrUpdateProperty(std::string key, std::string text);
    // Adds a sub-tree; a key already in use is refused.
    bool AddPropertyTree(std::string key, PropertyTreePtr tree);

    // For a reader that makes its keys unique itself (a list's indexes): appends without
    // looking the key up. Adding a key that is already present breaks the tree.
    void AppendNew(std::string key, PropertyPtr property) { properties_.Append(std::move(key), std::move(property)); }
    void AppendNew(std::string key, PropertyTreePtr tree) { propertyTrees_.Append(std::move(key), std::move(tree)); }
    void AppendNew(std::string_view key, PropertyPtr property) { properties_.Append(key, std::move(property)); }

    // Room for this many more properties and sub-trees (a reader that knows its counts).
    void ReserveEntries(std::size_t properties, std::size_t trees) {
        properties_.Reserve(properties_.size() + properties);
        propertyTrees_.Reserve(propertyTrees_.size() + trees);
    }

    bool RemoveProperty(std::string_view key);
    bool RemovePropertyTree(std::string_view key);

    // Merges a patch in place. Sub-trees of the patch merge into the sub-trees of the same key
    // or are inserted (replacing a property of that key); a property of the patch updates the
    // property of the same key, is added, or replaces a sub-tree when its value is null. The
    // change events of every changed property, then of every changed tree, are raised once the
    // whole patch is in place.
    void Update(const PropertyTree& patch);

    // The nesting depth past which trees are neither written nor merged: a guard against
    // trees that were made to contain themselves.
    static constexpr int kMaxDepth = 512;

private:
    struct PendingEvents;
    void UpdateInto(const PropertyTree& patch, PendingEvents& pending, int depth);

    OrderedEntries<PropertyPtr> properties_;
    OrderedEntries<PropertyTreePtr> propertyTrees_;
};

// A copy of a leaf property that keeps its JSON kind.
PropertyPtr CloneProperty(const SmartProperty<std::string>& property);

}  // namespace Mirelo
