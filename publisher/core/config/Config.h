#pragma once
// Config: the loaded configuration document as a property tree, with its typed nodes.
//
// Sections:
//   1. The tree
//   2. Typed nodes (GetConfigNode, GetDeserializedPropertyTree) and their caches
//   3. Patches (Update)
//
// Every reader of one key gets the same node object while anybody holds it: the caches keep
// nodes weakly, so a node lives as long as its readers do. A patch merges into the tree and
// then updates, in place, every node of a key it touches that is still alive.
// The configuration belongs to the main thread; the caches take a lock all the same, because
// the logger may read its node from the first thread that logs.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Event.h"
#include "engine/types/Types.h"
#include "publisher/core/config/ConfigNode.h"
#include "publisher/core/json/JsonSerializer.h"
#include "publisher/core/json/PropertyTree.h"
#include "publisher/core/logging/Log.h"

namespace Mirelo {

class Config {
public:
    Config() : tree_(std::make_shared<PropertyTree>()) {}
    explicit Config(PropertyTreePtr tree) : tree_(tree ? std::move(tree) : std::make_shared<PropertyTree>()) {}
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // ---- 1. The tree

    const PropertyTreePtr& Tree() const { return tree_; }
    // A sub-tree along a "/" path; none when absent.
    PropertyTreePtr GetPropertyTree(std::string_view path) const;
    // A property along a "/" path; none when absent.
    PropertyPtr GetProperty(std::string_view path) const;
    // The text at a path, or the fallback when absent.
    std::string GetString(std::string_view path, std::string_view fallback = {}) const;

    // ---- 2. Typed nodes

    // The node under `key`, with the node's own defaults when the key is missing.
    template <class T>
    std::shared_ptr<T> GetConfigNode(std::string_view key) {
        return GetDeserializedPropertyTree<T>(key);
    }
    // The node under the key its class names: T::ConfigKey, else T::TypeName, else the key
    // derived from the class's registered name. None, with an error, when no key results.
    template <class T>
    std::shared_ptr<T> GetConfigNode() {
        const std::string key = KeyOf<T>();
        if (key.empty()) {
            Log::ErrorFormat(
                "Unable to retrieve config node key for config node of type '{0}'. Please provide config node "
                "explicitly for this type.",
                engine::Types::FullName<T>());
            return nullptr;
        }
        return GetDeserializedPropertyTree<T>(key);
    }

    template <class T>
    std::shared_ptr<T> GetDeserializedPropertyTree(std::string_view key);

    // Empties both node caches; nodes held elsewhere stay as they are but no longer follow
    // patches.
    void ClearWeakReferences();

    // ---- 3. Patches

    // Merges the patch into the tree, then updates the live nodes of every sub-tree key of the
    // patch in place and tells them (JsonConfigNode) and NodeUpdatedExternally.
    void Update(const PropertyTree& patch);

    // Raised with the key of every live node that a patch has updated.
    engine::Event<const std::string&> NodeUpdatedExternally;

private:
    struct CachedNode {
        std::type_index type = typeid(void);
        std::weak_ptr<void> object;
        // Updates the live object from the merged sub-tree where the patch's sub-tree names a
        // field, and tells it; false when it is gone.
        std::function<bool(const PropertyTreePtr& merged, const PropertyTree& patch)> update;
    };

    template <class T>
    static std::string KeyOf() {
        if constexpr (requires { T::ConfigKey; }) {
            return std::string(T::ConfigKey);
        } else if constexpr (requires { T::TypeName; }) {
            return std::string(T::TypeName);
        } else {
            return JsonConfigNode::GetConfigKey(std::type_index(typeid(T)));
        }
    }

    template <class T>
    static CachedNode MakeEntry(const std::shared_ptr<T>& node) {
        CachedNode entry;
        entry.type = std::type_index(typeid(T));
        entry.object = node;
        std::weak_ptr<T> weak = node;
        entry.update = [weak](const PropertyTreePtr& tree, const PropertyTree& patch) {
            std::shared_ptr<T> live = weak.lock();
            if (!live) return false;
            if constexpr (std::is_base_of_v<JsonConfigNode, T>) {
                if (!live->WantsExternalUpdates()) return true;
            }
            JsonDeserializer::UpdateTree(*live, tree, patch, 0);
            if constexpr (std::is_base_of_v<JsonConfigNode, T>) live->NotifyUpdatedExternally();
            return true;
        };
        return entry;
    }

    template <class T>
    static std::shared_ptr<T> Deserialize(const PropertyTreePtr& tree) {
        auto node = std::make_shared<T>();
        JsonDeserializer::ReadTree(*node, tree, 0);
        return node;
    }

    template <class T>
    std::shared_ptr<T> DefaultNode(const std::string& key);

    static void LogDeserializationError(std::string_view key, std::string_view errorType, std::string_view message);

    PropertyTreePtr tree_;
    std::recursive_mutex cacheMutex_;
    std::unordered_map<std::string, CachedNode> deserialized_;
    std::unordered_map<std::string, CachedNode> defaults_;
};

// ---- Template definitions ----------------------------------------------------------------------

template <class T>
std::shared_ptr<T> Config::DefaultNode(const std::string& key) {
    std::lock_guard lock(cacheMutex_);
    if (auto it = defaults_.find(key); it != defaults_.end() && it->second.type == std::type_index(typeid(T))) {
        if (auto alive = it->second.object.lock()) return std::static_pointer_cast<T>(alive);
    }
    Log::InfoFormat("Could not find property tree data under {0}. Defaulting values!", key);
    auto node = std::make_shared<T>();
    defaults_.insert_or_assign(key, MakeEntry(node));
    return node;
}

template <class T>
std::shared_ptr<T> Config::GetDeserializedPropertyTree(std::string_view keyView) {
    const std::string key(keyView);
    try {
        PropertyTreePtr subTree = tree_->GetPropertyTree(key);
        if (!subTree) return DefaultNode<T>(key);
        std::lock_guard lock(cacheMutex_);
        if (auto it = deserialized_.find(key); it != deserialized_.end()) {
            if (auto alive = it->second.object.lock()) {
                if (it->second.type == std::type_index(typeid(T))) return std::static_pointer_cast<T>(alive);
                Log::ErrorFormat(
                    "Requested property tree as type '{0}' is incompatible with instance cache (type '{1}'). This "
                    "error might be caused because an incorrect type or property tree key was selected for getting "
                    "a deserialized property tree from Config.",
                    engine::Types::FullName<T>(), engine::Types::FullName(it->second.type));
                return Deserialize<T>(subTree);
            }
        }
        auto node = Deserialize<T>(subTree);
        deserialized_.insert_or_assign(key, MakeEntry(node));
        return node;
    } catch (const std::exception& e) {
        LogDeserializationError(key, engine::Types::Demangle(typeid(e)), e.what());
        return DefaultNode<T>(key);
    }
}

}  // namespace Mirelo
