#include "publisher/core/config/Config.h"

#include <utility>
#include <vector>

namespace Mirelo {

std::string JsonConfigNode::GetConfigKey(std::type_index type) {
    std::string name = engine::Types::FullName(type);
    // Drop template arguments and any qualification that is not a plain class path.
    if (name.find_first_of("<> ,()*&") != std::string::npos) return {};
    std::string key;
    key.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            key += '.';
            ++i;
        } else {
            key += name[i];
        }
    }
    return key;
}

PropertyTreePtr Config::GetPropertyTree(std::string_view path) const { return tree_->GetPropertyTree(path); }

PropertyPtr Config::GetProperty(std::string_view path) const { return tree_->GetProperty(path); }

std::string Config::GetString(std::string_view path, std::string_view fallback) const {
    PropertyPtr property = tree_->GetProperty(path);
    return property ? property->Value() : std::string(fallback);
}

void Config::ClearWeakReferences() {
    std::lock_guard lock(cacheMutex_);
    deserialized_.clear();
    defaults_.clear();
}

void Config::Update(const PropertyTree& patch) {
    tree_->Update(patch);

    struct Pending {
        std::string key;
        PropertyTreePtr tree;
        PropertyTreePtr patch;
        std::function<bool(const PropertyTreePtr&, const PropertyTree&)> update;
    };
    std::vector<Pending> pending;
    {
        std::lock_guard lock(cacheMutex_);
        for (const auto& [key, patchTree] : patch.PropertyTrees()) {
            if (!patchTree) continue;
            PropertyTreePtr merged = tree_->GetPropertyTree(key);
            if (!merged) continue;
            auto it = deserialized_.find(key);
            if (it == deserialized_.end()) {
                // A node that was made from defaults because the document lacked its key
                // follows the patch that brings the key, and is from now on the read node.
                auto fallback = defaults_.find(key);
                if (fallback == defaults_.end() || fallback->second.object.expired()) continue;
                it = deserialized_.insert_or_assign(key, std::move(fallback->second)).first;
                defaults_.erase(fallback);
            }
            if (it->second.object.expired()) continue;
            pending.push_back(Pending{key, merged, patchTree, it->second.update});
        }
    }
    // Nodes are told outside the lock: their listeners may read the configuration again.
    for (const Pending& item : pending) {
        if (item.update(item.tree, *item.patch)) NodeUpdatedExternally.Invoke(item.key);
    }
}

void Config::LogDeserializationError(std::string_view key, std::string_view errorType, std::string_view message) {
    Log::ErrorFormat("Error while deserializing config for key {0}:\n{1}\n{2}\n{3}. Defaulting values", key,
                     errorType, message, "");
}

}  // namespace Mirelo
