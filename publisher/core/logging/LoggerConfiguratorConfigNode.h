#pragma once
// The logger configurator's configuration node and its loader. The node is the one logger
// configuration that the configuration document (and so a remote patch) can change; the
// configurator service hands it to the logger through LoggerConfiguratorLoader.
//
// As an output configuration the node answers with its release settings: the engine's log,
// warnings and errors, categories generated automatically, the built-in output switched off.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "publisher/core/logging/LoggerTypes.h"

namespace Mirelo::FilteredLoggerConfigurator {

using FilteredLogger::CategoryConfig;
using FilteredLogger::Severity;

struct BuildFilterSettings {
    std::string outputType = std::string(FilteredLogger::EngineLogOutput::TypeName);
    Severity typeFilter = Severity::All;
    bool autogenerateCategories = true;

    template <class V>
    void Fields(V& v) {
        v("outputType", outputType);
        v("typeFilter", typeFilter);
        v("autogenerateCategories", autogenerateCategories);
    }
};

struct CategoryGroup {
    bool disableNameChanges = false;
    bool disableCategoriesChanges = false;
    std::string name = "New Group";
    std::vector<CategoryConfig> categories;

    template <class V>
    void Fields(V& v) {
        v("disableNameChanges", disableNameChanges);
        v("disableCategoriesChanges", disableCategoriesChanges);
        v("name", name);
        v("categories", categories);
    }
};

class LoggerConfiguratorConfigNode : public FilteredLogger::ILoggerOutputConfig {
public:
    static constexpr const char* TypeName = "Mirelo.FilteredLoggerConfigurator.LoggerConfiguratorConfigNode";

    LoggerConfiguratorConfigNode();
    LoggerConfiguratorConfigNode(const LoggerConfiguratorConfigNode& other);
    LoggerConfiguratorConfigNode& operator=(const LoggerConfiguratorConfigNode& other);

    BuildFilterSettings releaseBuildFilterSettings;
    BuildFilterSettings devBuildFilterSettings;
    BuildFilterSettings editorFilterSettings;
    CategoryGroup predefinedCategories;
    std::vector<CategoryConfig> customCategories;
    std::vector<CategoryGroup> groupedCategories;
    std::vector<CategoryConfig> allCategories;  // a cache for editing tools

    template <class V>
    void Fields(V& v) {
        v("releaseBuildFilterSettings", releaseBuildFilterSettings);
        v("devBuildFilterSettings", devBuildFilterSettings);
        v("editorFilterSettings", editorFilterSettings);
        v("predefinedCategories", predefinedCategories);
        v("customCategories", customCategories);
        v("groupedCategories", groupedCategories);
        v("allCategories", allCategories);
    }

    // The predefined group's rules, then the custom ones, then each group's, built once.
    std::optional<std::vector<CategoryConfig>> Categories() const override;
    Severity TypeFilter() const override { return releaseBuildFilterSettings.typeFilter; }
    std::string OutputProviderType() const override { return releaseBuildFilterSettings.outputType; }
    bool DisableBuiltInOutput() const override { return true; }
    std::string ConfigTypeName() const override { return TypeName; }

private:
    mutable std::once_flag built_;
    mutable std::vector<CategoryConfig> combined_;
};

// Loads the node from wherever the configuration keeps it and reports its replacement.
class LoggerConfiguratorLoader : public FilteredLogger::ILoggerOutputConfigLoader {
public:
    using NodeSource = std::function<std::shared_ptr<LoggerConfiguratorConfigNode>()>;

    // In the engine's editor the loader loads nothing.
    explicit LoggerConfiguratorLoader(NodeSource source, bool inEditor = false)
        : source_(std::move(source)), inEditor_(inEditor) {}

    bool AutogenerateCategories() const override {
        return node_ ? node_->releaseBuildFilterSettings.autogenerateCategories : true;
    }
    std::shared_ptr<FilteredLogger::ILoggerOutputConfig> Load() override;

    // Called when a remote patch has updated the node: the logger replaces the node's output
    // configuration with the updated one.
    void NodeUpdatedExternally();

private:
    NodeSource source_;
    bool inEditor_;
    std::shared_ptr<LoggerConfiguratorConfigNode> node_;
};

}  // namespace Mirelo::FilteredLoggerConfigurator
