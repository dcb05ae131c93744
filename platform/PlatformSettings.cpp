/*
 * Builds one settings tree from two optional JSON files and reads typed values out of it. Loading
 * turns each file into an object, empty when the file is missing or unusable, and lays the data
 * folder's object over the packaged one. Readers then take a section and ask it for members,
 * passing the value to use when a member is missing or of the wrong kind. Nothing is cached here,
 * so each load reads the files again.
 */
#include "platform/PlatformSettings.h"

#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "engine/resources/Files.h"

namespace platform {

namespace {

// Settings are small; anything bigger is not a settings file.
constexpr std::size_t kMaxSettingsBytes = 1u * 1024u * 1024u;

// Every path returns an object, so a damaged override leaves the packaged settings as they were
// instead of replacing them whole in Merge.
engine::JsonNode ReadObject(const std::filesystem::path& path) {
    if (!engine::Files::IsFile(path)) return engine::JsonNode::object();
    auto text = engine::Files::ReadText(path, kMaxSettingsBytes);
    if (!text.ok()) {
        engine::Debug::LogError("Platform settings: cannot read " + engine::PathToUtf8(path) + ": " + text.error());
        return engine::JsonNode::object();
    }
    auto parsed = engine::Json::Parse(text.value());
    // Valid JSON with another root, such as [1], is refused too; the message then has no parser
    // error to append.
    if (!parsed.ok() || !parsed.value().is_object()) {
        engine::Debug::LogError("Platform settings: " + engine::PathToUtf8(path) + " is not a JSON object" +
                                (parsed.ok() ? std::string() : ": " + parsed.error()) + "; it is ignored");
        return engine::JsonNode::object();
    }
    return std::move(parsed).value();
}

}  // namespace

engine::JsonNode PlatformSettings::Load() {
    engine::JsonNode settings = ReadObject(engine::Application::assetsFolder() / FileName);
    // The second argument of Merge wins, so the packaged file has to be the base.
    Merge(settings, ReadObject(engine::Application::dataFolder() / FileName));
    return settings;
}

void PlatformSettings::Merge(engine::JsonNode& base, const engine::JsonNode& over) {
    if (!base.is_object() || !over.is_object()) {
        base = over;
        return;
    }
    for (auto it = over.begin(); it != over.end(); ++it) {
        auto found = base.find(it.key());
        // With base {"a":{"x":1,"y":2}} and over {"a":{"x":5}}, the recursion gives
        // {"a":{"x":5,"y":2}}. A null in `over` is stored as null and does not remove the member;
        // the typed reads then give their fallback.
        if (found != base.end() && found->is_object() && it.value().is_object()) {
            Merge(*found, it.value());
        } else {
            base[it.key()] = it.value();
        }
    }
}

// Returns a copy, so changing the section does not change `settings`.
engine::JsonNode PlatformSettings::Section(const engine::JsonNode& settings, std::string_view key) {
    if (settings.is_object()) {
        auto found = settings.find(key);
        if (found != settings.end() && found->is_object()) return *found;
    }
    return engine::JsonNode::object();
}

bool PlatformSettings::Bool(const engine::JsonNode& node, std::string_view key, bool fallback) {
    if (!node.is_object()) return fallback;
    auto found = node.find(key);
    return found != node.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

// Integers are accepted as well as fractions, so 2 reads as 2.0. The range is not checked; a
// negative number reaches the caller.
double PlatformSettings::Number(const engine::JsonNode& node, std::string_view key, double fallback) {
    if (!node.is_object()) return fallback;
    auto found = node.find(key);
    return found != node.end() && found->is_number() ? found->get<double>() : fallback;
}

std::string PlatformSettings::Text(const engine::JsonNode& node, std::string_view key, std::string_view fallback) {
    if (!node.is_object()) return std::string(fallback);
    auto found = node.find(key);
    return found != node.end() && found->is_string() ? found->get<std::string>() : std::string(fallback);
}

std::vector<std::string> PlatformSettings::TextList(const engine::JsonNode& node, std::string_view key) {
    std::vector<std::string> list;
    if (!node.is_object()) return list;
    auto found = node.find(key);
    if (found == node.end() || !found->is_array()) return list;
    // Items of another kind are skipped: ["a", 3, "b"] gives "a" and "b".
    for (const auto& item : *found) {
        if (item.is_string()) list.push_back(item.get<std::string>());
    }
    return list;
}

CallbackThread PlatformSettings::Thread(const engine::JsonNode& section, CallbackThread fallback, std::string_view what) {
    const std::string text = Text(section, "callbackThread", "");
    // A member that is not a string also arrives here as empty text, so it gives the fallback
    // without a warning.
    if (text.empty()) return fallback;
    auto parsed = ParseCallbackThread(text);
    if (!parsed.ok()) {
        engine::Debug::LogWarning("Platform settings, " + std::string(what) + ": " + parsed.error());
        return fallback;
    }
    return parsed.value();
}

}  // namespace platform
