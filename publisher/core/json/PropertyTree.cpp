/*
 * Looks up, adds, removes and merges the entries of a property tree, and takes deep trees apart
 * without recursion. The path lookups loop: each step tries the whole remaining key in the current
 * node, then splits off the first segment and steps into that sub-tree. Adding checks both
 * dictionaries first, because Append itself checks nothing. Update works in two phases: UpdateInto
 * recurses through patch and tree, changing entries and filling one shared PendingEvents, and the
 * notifications go out after the outermost call returns.
 */
#include "publisher/core/json/PropertyTree.h"

#include <algorithm>

#include "publisher/core/logging/Log.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {

namespace {

// Splits "a/b/c" into "a" and "b/c"; false when there is no separator.
bool SplitPath(std::string_view key, std::string_view& head, std::string_view& rest) {
    // A separator at either end gives an empty part, not a failure: "/a" splits into "" and "a",
    // so the walk then looks for a sub-tree under the empty key.
    const std::size_t slash = key.find(PropertyTree::ConfigTreeSeparatorChar);
    if (slash == std::string_view::npos) return false;
    head = key.substr(0, slash);
    rest = key.substr(slash + 1);
    return true;
}

// The text alone does not decide: a JsonProperty with the text null whose EnquoteValue is true is
// an ordinary string, unless its type is Null. A property that is no JsonProperty counts as null
// by its text.
bool IsJsonNull(const SmartProperty<std::string>& property) {
    if (auto* json = dynamic_cast<const JsonProperty*>(&property)) {
        if (json->ObjectType() == JsonObjectType::Null) return true;
        if (json->EnquoteValue()) return false;
    }
    return property.Value() == "null";
}

}  // namespace

PropertyPtr CloneProperty(const SmartProperty<std::string>& property) {
    if (auto* json = dynamic_cast<const JsonProperty*>(&property)) {
        if (json->EnquoteValue() || json->ObjectType() != JsonObjectType::String)
            return std::make_shared<JsonProperty>(json->Value(), json->ObjectType());
        return std::make_shared<JsonProperty>(json->Value());
    }
    return std::make_shared<SmartProperty<std::string>>(property.Value());
}

PropertyTree::~PropertyTree() {
    // Taking deep trees apart one level at a time keeps the destructor's own stack flat: a
    // document nested thousands of levels deep must not overflow it on the way out. Sub-trees
    // that hold no trees of their own go the ordinary way, one level down.
    const bool deep = std::any_of(propertyTrees_.begin(), propertyTrees_.end(), [](const auto& entry) {
        return entry.second && entry.second.use_count() == 1 && !entry.second->propertyTrees_.empty();
    });
    if (!deep) return;
    std::vector<PropertyTreePtr> pending;
    for (const auto& [key, tree] : propertyTrees_) {
        // Only a tree with no other owner may be emptied; one that is held elsewhere must keep its
        // children. The copy raises the count to 2 and the Clear below brings it back to 1, so the
        // list becomes the sole owner.
        if (tree.use_count() == 1) pending.push_back(tree);
    }
    propertyTrees_.Clear();
    while (!pending.empty()) {
        PropertyTreePtr tree = std::move(pending.back());
        pending.pop_back();
        for (const auto& [key, child] : tree->propertyTrees_) {
            if (child.use_count() == 1) pending.push_back(child);
        }
        // With its table empty, the tree's own destructor finds nothing deep and returns at once
        // when the pointer goes out of scope.
        tree->propertyTrees_.Clear();
    }
}

PropertyPtr PropertyTree::GetProperty(std::string_view key) const {
    const PropertyTree* node = this;
    while (true) {
        // The undivided key goes first, so an entry stored under the literal key "a/b" wins over
        // property "b" in sub-tree "a".
        if (const PropertyPtr* found = node->properties_.Find(key)) return *found;
        std::string_view head, rest;
        if (!SplitPath(key, head, rest)) return nullptr;
        const PropertyTreePtr* child = node->propertyTrees_.Find(head);
        if (!child || !*child) return nullptr;
        node = child->get();
        key = rest;
    }
}

PropertyPtr PropertyTree::GetProperty(std::string_view key, std::string_view defaultValue) {
    PropertyTree* node = this;
    while (true) {
        if (const PropertyPtr* found = node->properties_.Find(key)) return *found;
        std::string_view head, rest;
        if (!SplitPath(key, head, rest)) {
            return node->AddProperty(std::string(key), std::string(defaultValue));
        }
        const PropertyTreePtr* child = node->propertyTrees_.Find(head);
        if (child && *child) {
            node = child->get();
        } else {
            auto created = std::make_shared<PropertyTree>();
            // Refused when a property already holds this segment: with a property "a", asking for
            // "a/b" gives none. Sub-trees created for earlier segments stay.
            if (!node->AddPropertyTree(std::string(head), created)) return nullptr;
            // The raw pointer outlives the local one because the parent node now shares ownership.
            node = created.get();
        }
        key = rest;
    }
}

PropertyTreePtr PropertyTree::GetPropertyTree(std::string_view key) const {
    const std::string_view wholePath = key;
    const PropertyTree* node = this;
    while (true) {
        if (const PropertyTreePtr* found = node->propertyTrees_.Find(key)) return *found;
        std::string_view head, rest;
        if (!SplitPath(key, head, rest)) return nullptr;
        const PropertyTreePtr* child = node->propertyTrees_.Find(head);
        if (!child || !*child) {
            Log::WarningFormat("Requested path {0} cannot be resolved in property tree ", wholePath);
            return nullptr;
        }
        node = child->get();
        key = rest;
    }
}

bool PropertyTree::ContainsPropertyKey(std::string_view key) const { return GetProperty(key) != nullptr; }

// Walks the path itself, so unlike GetPropertyTree it logs no warning for a segment that is
// missing.
bool PropertyTree::ContainsPropertyTreeKey(std::string_view key) const {
    const PropertyTree* node = this;
    while (true) {
        if (node->propertyTrees_.Find(key)) return true;
        std::string_view head, rest;
        if (!SplitPath(key, head, rest)) return false;
        const PropertyTreePtr* child = node->propertyTrees_.Find(head);
        if (!child || !*child) return false;
        node = child->get();
        key = rest;
    }
}

PropertyPtr PropertyTree::AddProperty(std::string key, std::string text) {
    return AddProperty(std::move(key), std::make_shared<SmartProperty<std::string>>(std::move(text)));
}

PropertyPtr PropertyTree::AddProperty(std::string key, PropertyPtr property) {
    if (!property) {
        Exceptions::Throw(ArgumentNullException("property"));
        return nullptr;
    }
    if (properties_.Find(key) || propertyTrees_.Find(key)) {
        Exceptions::Throw(ArgumentException("A property with the same key '" + key +
                                            "' already exists in the property tree. Consider using "
                                            "AddOrUpdateProperty method if you want different behaviour."));
        // Reached when the policy only logs; without this return the duplicate would be appended.
        return nullptr;
    }
    properties_.Append(std::move(key), property);
    return property;
}

// The key is taken literally, not as a path. If it names a sub-tree, AddProperty refuses it.
PropertyPtr PropertyTree::AddOrUpdateProperty(std::string key, std::string text) {
    if (const PropertyPtr* found = properties_.Find(key)) {
        (*found)->SetValue(std::move(text));
        return *found;
    }
    return AddProperty(std::move(key), std::move(text));
}

bool PropertyTree::AddPropertyTree(std::string key, PropertyTreePtr tree) {
    if (!tree) {
        Exceptions::Throw(ArgumentNullException("tree"));
        return false;
    }
    if (properties_.Find(key) || propertyTrees_.Find(key)) {
        Exceptions::Throw(
            ArgumentException("A property tree with the same key '" + key + "' already exists in the property tree."));
        return false;
    }
    propertyTrees_.Append(std::move(key), std::move(tree));
    return true;
}

// Removal takes no paths either: "a/b" matches only an entry with exactly that key.
bool PropertyTree::RemoveProperty(std::string_view key) { return properties_.Erase(key); }
bool PropertyTree::RemovePropertyTree(std::string_view key) { return propertyTrees_.Erase(key); }

struct PropertyTree::PendingEvents {
    std::vector<std::pair<PropertyPtr, std::string>> properties;  // with the previous value
    std::vector<PropertyTree*> trees;                              // deepest first
};

void PropertyTree::Update(const PropertyTree& patch) {
    PendingEvents pending;
    UpdateInto(patch, pending, 0);
    for (auto& [property, previous] : pending.properties) property->SendUpdateEvent(previous);
    for (PropertyTree* tree : pending.trees) {
        if (!tree->disableEvents) tree->ObjectChanged();
    }
}

void PropertyTree::UpdateInto(const PropertyTree& patch, PendingEvents& pending, int depth) {
    // The root is depth 0, so depth 512 is still merged and 513 is dropped; what was merged above
    // it stays.
    if (depth > kMaxDepth) {
        Log::Error("The patch nests deeper than the property tree allows; its deeper levels are ignored.");
        return;
    }
    for (const auto& [key, subPatch] : patch.propertyTrees_) {
        if (!subPatch) continue;
        if (const PropertyTreePtr* existing = propertyTrees_.Find(key); existing && *existing) {
            // Insertion below shares the patch's sub-tree, so applying the same patch again can
            // meet the very same object, which needs no merging.
            if (existing->get() != subPatch.get()) (*existing)->UpdateInto(*subPatch, pending, depth + 1);
            continue;
        }
        properties_.Erase(key);
        // Shared, not copied: a later change inside this sub-tree shows in the patch as well.
        // Properties are cloned instead.
        propertyTrees_.Append(key, subPatch);
    }
    for (const auto& [key, property] : patch.properties_) {
        if (!property) continue;
        if (propertyTrees_.Find(key)) {
            if (!IsJsonNull(*property)) {
                Log::Warning("The change from PropertyTree to Property is not supported for values other than 'null'!");
                continue;
            }
            propertyTrees_.Erase(key);
            // The key stays, now as a null property at the end of the properties.
            properties_.Append(key, CloneProperty(*property));
            continue;
        }
        if (const PropertyPtr* existing = properties_.Find(key)) {
            // Read before Update, since the event sent later needs the old value.
            std::string previous = (*existing)->Value();
            if ((*existing)->Update(property->Value())) pending.properties.emplace_back(*existing, std::move(previous));
            continue;
        }
        // A newly added property gets no event of its own; only its tree's ObjectChanged reports
        // it.
        properties_.Append(key, CloneProperty(*property));
    }
    // Added after the recursion, so children precede their parent and the root comes last. A
    // merged tree is listed even if no value differed.
    pending.trees.push_back(this);
}

}  // namespace Mirelo
