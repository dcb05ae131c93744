/*
 * Merges the node's category rules into one list for the logger and replaces the node after an
 * outside update. Load fetches the node from the source and keeps it; the first Categories call on
 * it builds the list, which then stays fixed for that object. New rules therefore need a new
 * object, which NodeUpdatedExternally announces through the change event.
 */
#include "publisher/core/logging/LoggerConfiguratorConfigNode.h"

namespace Mirelo::FilteredLoggerConfigurator {

LoggerConfiguratorConfigNode::LoggerConfiguratorConfigNode() {
    // Only the release settings are narrowed; the dev and editor ones keep Severity::All.
    releaseBuildFilterSettings.typeFilter = Severity::Warning | Severity::Error;
    predefinedCategories.name = "Predefined Categories";
    predefinedCategories.disableNameChanges = true;
    predefinedCategories.disableCategoriesChanges = true;
}

// A once_flag cannot be copied, so the members are listed by hand and the copy builds its own
// list. A new field must be added here and in operator=.
LoggerConfiguratorConfigNode::LoggerConfiguratorConfigNode(const LoggerConfiguratorConfigNode& other)
    : ILoggerOutputConfig(),
      releaseBuildFilterSettings(other.releaseBuildFilterSettings),
      devBuildFilterSettings(other.devBuildFilterSettings),
      editorFilterSettings(other.editorFilterSettings),
      predefinedCategories(other.predefinedCategories),
      customCategories(other.customCategories),
      groupedCategories(other.groupedCategories),
      allCategories(other.allCategories) {}

// The merged list is not touched, so assign before the target's first Categories call.
LoggerConfiguratorConfigNode& LoggerConfiguratorConfigNode::operator=(const LoggerConfiguratorConfigNode& other) {
    if (this != &other) {
        releaseBuildFilterSettings = other.releaseBuildFilterSettings;
        devBuildFilterSettings = other.devBuildFilterSettings;
        editorFilterSettings = other.editorFilterSettings;
        predefinedCategories = other.predefinedCategories;
        customCategories = other.customCategories;
        groupedCategories = other.groupedCategories;
        allCategories = other.allCategories;
    }
    return *this;
}

std::optional<std::vector<CategoryConfig>> LoggerConfiguratorConfigNode::Categories() const {
    std::call_once(built_, [this] {
        // The order matters: the logger keeps the first of equal categories, so a predefined "A.B"
        // wins over a custom one.
        combined_ = predefinedCategories.categories;
        combined_.insert(combined_.end(), customCategories.begin(), customCategories.end());
        for (const CategoryGroup& group : groupedCategories)
            combined_.insert(combined_.end(), group.categories.begin(), group.categories.end());
    });
    return combined_;
}

std::shared_ptr<FilteredLogger::ILoggerOutputConfig> LoggerConfiguratorLoader::Load() {
    if (inEditor_ || !source_) return nullptr;
    node_ = source_();
    return node_;
}

void LoggerConfiguratorLoader::NodeUpdatedExternally() {
    if (!node_) return;
    // The node's rules are built once per object: a copy with the patched fields takes the
    // place of the old one, so the logger sees the new rules.
    auto updated = source_ ? source_() : nullptr;
    // The logger tells configurations apart by pointer, so the replacement must be a different
    // object.
    if (!updated || updated == node_) updated = std::make_shared<LoggerConfiguratorConfigNode>(*node_);
    // node_ changes before the event because the logger's handler calls AutogenerateCategories,
    // which reads it.
    auto previous = std::exchange(node_, updated);
    LoggerOutputConfigChangedFrom(node_, previous);
}

}  // namespace Mirelo::FilteredLoggerConfigurator
