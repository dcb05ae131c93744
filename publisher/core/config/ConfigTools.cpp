/*
 * Loads the packaged configuration, keeps it in a process-wide LoadState, and lets remote patches
 * change it in memory and, when permanent, on disk. LoadConfig chains LoadConfigText, which finds
 * the text, and LoadConfigFromText, which parses it and merges in the stored patch. ApplyPatch
 * depends on that load having settled the stored patch; it then takes back the previous patch
 * through its counter-patch while bringing in the new one. The two patch files and the two
 * preference keys belong together: ApplyPatch writes them and DropStoredPatch clears them. The
 * mutex covers the short reads and writes of LoadState's fields, not the loading itself.
 */
#include "publisher/core/config/ConfigTools.h"

#include <cctype>

#include <nlohmann/json.hpp>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/resources/Application.h"
#include "engine/resources/Files.h"
#include "engine/resources/Resources.h"
#include "engine/storage/PreferenceStore.h"
#include "publisher/core/json/JsonText.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/utilities/CryptographyUtility.h"
#include "publisher/core/utilities/GzipUtility.h"

namespace Mirelo {

namespace {

struct LoadState {
    // Guards the two fields below. It is not recursive, so code holding it must not call
    // LoadConfigText, IsConfigFileUnchanged or another function that locks it.
    std::mutex mutex;
    std::shared_ptr<Config> config;
    bool isConfigFileUnchanged = false;
};

LoadState& State() {
    static LoadState* state = new LoadState();  // never destroyed: services may log at exit
    return *state;
}

std::filesystem::path PersistentFile(std::string_view name) {
    return engine::Application::persistentDataPath() / std::string(name);
}

bool PersistentFileExists(std::string_view name) { return engine::Files::IsFile(PersistentFile(name)); }

// A failed read becomes none and its error is dropped, so callers see a missing file and an
// unreadable one alike.
std::optional<std::string> ReadPersistentFile(std::string_view name) {
    auto text = engine::Files::ReadText(PersistentFile(name));
    if (!text) return std::nullopt;
    return std::move(text).value();
}

bool WritePersistentFile(std::string_view name, std::string_view text) {
    return engine::Files::WriteText(PersistentFile(name), text).ok();
}

void DeletePersistentFile(std::string_view name) {
    // The error_code form of remove does not throw on a file system error, so a file that cannot
    // be deleted does not stop the load that is dropping the patch.
    std::error_code ignored;
    std::filesystem::remove(PersistentFile(name), ignored);
}

// A missing or malformed digest becomes empty text, so it can be stored as a preference and
// compared with one.
std::string DigestText() { return ConfigTools::GetConfigHash().value_or(std::string()); }

// Forgets the stored patch: both files and both keys.
void DropStoredPatch() {
    auto& prefs = engine::PreferenceStore::Current();
    prefs.SetString(ConfigTools::PatchedConfigHashKey, "");
    prefs.SetString(ConfigTools::LastPatchIdKey, "");
    DeletePersistentFile(ConfigTools::LastPatchFileName);
    DeletePersistentFile(ConfigTools::LastCounterPatchFileName);
}

bool StoredPatchInForce() {
    return PersistentFileExists(ConfigTools::LastPatchFileName) &&
           engine::PreferenceStore::Current().GetString(ConfigTools::PatchedConfigHashKey) == DigestText();
}

// An MD5 digest is 16 bytes at two digits each, hence 32. Upper-case digits are refused, not
// converted, because LoadConfigText compares digests as plain text.
bool IsLowerHexDigest(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The result is a view into the argument, which must outlive it. The casts to unsigned char are
// needed because isspace is undefined for negative values, which bytes above 127 give where char
// is signed.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The publisher's reader is lenient (a text that ends early closes its open levels), which
// suits documents it wrote itself. The configuration and its patches come from files and the
// network: they must be one complete JSON object, or they are refused as a whole.
// Checks well-formedness without building a document, and keeps the reader's message.
struct WellFormedCheck : nlohmann::json::json_sax_t {
    std::string error;
    // Returning true tells the reader to go on. The values are ignored here, since JsonParser
    // reads the text again once this check has passed.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& e) override {
        error = e.what();
        return false;
    }
};

engine::Result<PropertyTreePtr> ParseDocument(std::string_view text) {
    using R = engine::Result<PropertyTreePtr>;
    // Texts such as [1] or 5 are well-formed JSON and would pass the check below, so the first
    // character is what limits a document to an object.
    if (Trimmed(text).empty() || Trimmed(text).front() != '{') return R::Fail("the text is not a JSON object");
    WellFormedCheck check;
    // The reader must reach the end of the text, so something left after the closing brace, as in
    // {} {}, is refused too.
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &check)) {
        return R::Fail(check.error.empty() ? std::string("the text is not well-formed JSON") : check.error);
    }
    return JsonParser::TryParse(text);
}

// Makes a new property on each call, so two keys of a counter-patch do not share one object.
PropertyPtr NullProperty() { return std::make_shared<JsonProperty>("null", JsonObjectType::Null); }

}  // namespace

// ---- Loading ------------------------------------------------------------------------------------

std::shared_ptr<Config> ConfigTools::LoadConfig(bool forceReload) {
    LoadState& state = State();
    {
        std::lock_guard lock(state.mutex);
        if (state.config && !forceReload) return state.config;
    }
    // The lock is released before this call because LoadConfigText takes the same mutex to store
    // its digest check; holding it here would deadlock.
    auto loaded = LoadConfigFromText(LoadConfigText());
    // A malformed document is kept as an empty configuration, so later calls return that one
    // without trying again until a forced reload or ResetConfigCache.
    std::shared_ptr<Config> config = loaded ? std::move(loaded).value() : std::make_shared<Config>();
    std::lock_guard lock(state.mutex);
    state.config = config;
    return config;
}

std::shared_ptr<Config> ConfigTools::CurrentConfig() {
    LoadState& state = State();
    std::lock_guard lock(state.mutex);
    return state.config;
}

std::optional<std::string> ConfigTools::LoadConfigText(bool checkStreamingAssets) {
    if (checkStreamingAssets) {
        auto file = engine::SafeJoin(engine::Application::streamingAssetsPath(), StreamingConfigFileName);
        // A missing or unreadable streaming file falls through to the packaged text. When the file
        // is read, the digest check below is skipped and isConfigFileUnchanged keeps its former
        // value.
        if (file && engine::Files::IsFile(file.value())) {
            if (auto text = engine::Files::ReadText(file.value())) return std::move(text).value();
        }
    }
    std::optional<std::string> text;
    if (auto plain = engine::Resources::LoadText(ConfigResourceName); plain && !plain.value().empty()) {
        Log::Info("Loaded local config.");
        text = std::move(plain).value();
    } else {
        auto bytes = engine::Resources::LoadBytes(CompressedConfigResourceName);
        if (!bytes) {
            Log::Warning("Local config not found");
        } else if (bytes.value().empty()) {
            Log::Warning("Local config is empty");
        } else if (auto inflated = GzipUtility::Decompress(bytes.value()); !inflated) {
            Log::ErrorFormat("Local config could not be decompressed: {0}", inflated.error());
        } else {
            const auto& data = inflated.value();
            text = std::string(data.begin(), data.end());
            Log::Info("Loaded local config from compressed file.");
        }
    }
    if (text) {
        const auto digest = GetConfigHash();
        // The MD5 is taken over the inflated text, so the plain and the gzip form are measured
        // against the same digest.
        const bool unchanged = digest && CryptographyUtility::MD5(*text) == *digest;
        std::lock_guard lock(State().mutex);
        State().isConfigFileUnchanged = unchanged;
    }
    return text;
}

engine::Result<std::shared_ptr<Config>> ConfigTools::LoadConfigFromText(const std::optional<std::string>& configText) {
    using R = engine::Result<std::shared_ptr<Config>>;
    // Returns before the stored patch is looked at, so its files and keys stay as they are when
    // there is no document to patch.
    if (!configText) return std::make_shared<Config>();
    auto tree = ParseDocument(*configText);
    if (!tree) {
        Log::ErrorFormat("Corrupted config file. Check config.json.\n{0}", tree.error());
        return R::Fail(tree.error());
    }
    auto config = std::make_shared<Config>(std::move(tree).value());

    if (PersistentFileExists(LastPatchFileName)) {
        if (engine::PreferenceStore::Current().GetString(PatchedConfigHashKey) == DigestText()) {
            const auto patchText = ReadPersistentFile(LastPatchFileName);
            if (patchText && !patchText->empty()) {
                auto patch = ParseDocument(*patchText);
                if (patch) {
                    // The configuration is new and has handed out no nodes yet, so this merge
                    // changes the tree with no reader to tell.
                    config->Update(*patch.value());
                } else {
                    // A stored patch that no longer reads is dropped rather than kept: it
                    // would otherwise fail every start of this build.
                    Log::ErrorFormat("The stored configuration patch is damaged and was discarded.\n{0}",
                                     patch.error());
                    DropStoredPatch();
                }
            }
        } else {
            DropStoredPatch();
        }
    }
    return config;
}

bool ConfigTools::IsConfigFileUnchanged() {
    std::lock_guard lock(State().mutex);
    return State().isConfigFileUnchanged;
}

std::optional<std::string> ConfigTools::GetConfigHash() {
    auto text = engine::Resources::LoadText(ConfigHashResourceName);
    if (!text) return std::nullopt;
    // Trimming lets the resource end in a line break, which would otherwise make the text 33
    // characters long and fail the digest test.
    const std::string_view digest = Trimmed(text.value());
    if (!IsLowerHexDigest(digest)) return std::nullopt;
    return std::string(digest);
}

void ConfigTools::ResetConfigCache() {
    std::lock_guard lock(State().mutex);
    // Callers that hold the old configuration keep it alive and unchanged; the next LoadConfig
    // builds a separate object with its own nodes.
    State().config.reset();
}

// ---- Patches ------------------------------------------------------------------------------------

engine::Result<void> ConfigTools::ApplyPatch(std::string_view patchText, bool permanent) {
    using R = engine::Result<void>;
    auto& prefs = engine::PreferenceStore::Current();
    // The id covers the exact text of the patch, so the same values with different spacing count
    // as a new patch.
    const std::string id = CryptographyUtility::MD5(patchText);
    const std::string lastId = prefs.GetString(LastPatchIdKey);
    if (!lastId.empty() && lastId == id && PersistentFileExists(LastPatchFileName)) {
        Log::Info("New patch is identical to currently applied one");
        return {};
    }

    auto parsed = ParseDocument(patchText);
    if (!parsed) {
        Log::ErrorFormat("Unable to apply patch. Invalid json format. Details in exception:\n{0}", parsed.error());
        return R::Fail(parsed.error());
    }
    const PropertyTreePtr patch = std::move(parsed).value();
    // Loading must come before the StoredPatchInForce test: a first load applies the stored patch
    // or drops one from another build, and the branches below assume that has happened.
    const std::shared_ptr<Config> config = LoadConfig();
    const std::string digest = DigestText();

    // Must run before the configuration is updated, because the counter-patch is built from the
    // values the patch is about to replace. A failed write is logged and the patch still takes
    // effect in memory.
    auto store = [&](const PropertyTree& counterPatch) {
        // The counter-patch goes first and the && stops on failure, so a new patch file is not
        // written without the counter-patch that undoes it. The keys follow once both files are in
        // place.
        const bool written = WritePersistentFile(LastCounterPatchFileName, JsonTextWriter::Write(counterPatch)) &&
                             WritePersistentFile(LastPatchFileName, patchText);
        if (!written) {
            Log::Error("Could not save patch on the disk because of I/O Exception");
            return;
        }
        prefs.SetString(LastPatchIdKey, id);
        prefs.SetString(PatchedConfigHashKey, digest);
    };

    if (StoredPatchInForce()) {
        const auto counterText = ReadPersistentFile(LastCounterPatchFileName);
        // Without the counter-patch, values set by the old patch cannot be told from packaged
        // ones, so there is nothing to return to.
        if (!counterText || counterText->empty()) {
            Log::Error("Can't load last patch's counter-patch. To prevent data corruption, merge won't happen!");
            return R::Fail("the stored counter-patch is missing");
        }
        auto counter = ParseDocument(*counterText);
        if (!counter) {
            Log::Error("Can't load last patch's counter-patch. To prevent data corruption, merge won't happen!");
            return R::Fail("the stored counter-patch is damaged");
        }
        const PropertyTreePtr older = std::move(counter).value();
        // Needs the older counter-patch still unmerged, as it holds the packaged values. Say the
        // document has a=1, b=2 and the old patch set a=5, so older is {a:1}. A new patch {b:7}
        // stores {b:2}; older then becomes {a:1, b:7}, and the configuration ends with a=1, b=7.
        if (permanent) store(*ThreeWayMerge(*patch, older.get(), config->Tree().get()));
        // The older counter-patch with the new patch merged in undoes the old patch wherever
        // the new one is silent, and brings the new values everywhere else.
        older->Update(*patch);
        config->Update(*older);
    } else {
        // With no earlier patch in force, the configuration itself holds the values to return to,
        // so it serves as both checks.
        if (permanent) store(*ThreeWayMerge(*patch, config->Tree().get(), config->Tree().get()));
        config->Update(*patch);
    }
    return {};
}

// The result has the shape of source, but its values come from the checks, firstCheck winning.
// With source {a:{x:9, y:3}}, first {a:{x:1}} and second {a:{x:5, y:2}}, the result is {a:{x:1,
// y:2}}. Either check may be null.
PropertyTreePtr ConfigTools::ThreeWayMerge(const PropertyTree& source, const PropertyTree* firstCheck,
                                           const PropertyTree* secondCheck) {
    auto result = std::make_shared<PropertyTree>();
    for (const auto& [key, subTree] : source.PropertyTrees()) {
        const PropertyTreePtr* first = firstCheck ? firstCheck->PropertyTrees().Find(key) : nullptr;
        const PropertyTreePtr* second = secondCheck ? secondCheck->PropertyTrees().Find(key) : nullptr;
        const PropertyTree* c = first && *first ? first->get() : nullptr;
        const PropertyTree* g = second && *second ? second->get() : nullptr;
        // A section absent from both checks becomes one null under its key, not a tree of nulls.
        // If one check has it, the recursion goes on with the other as null.
        if (!c && !g) {
            result->AddProperty(key, NullProperty());
        } else {
            result->AddPropertyTree(key, ThreeWayMerge(*subTree, c, g));
        }
    }
    for (const auto& [key, property] : source.Properties()) {
        (void)property;
        const PropertyPtr* first = firstCheck ? firstCheck->Properties().Find(key) : nullptr;
        const PropertyPtr* second = secondCheck ? secondCheck->Properties().Find(key) : nullptr;
        if (first && *first) {
            // Cloned so that the result does not share property objects with the configuration,
            // which is updated afterwards.
            result->AddProperty(key, CloneProperty(**first));
        } else if (second && *second) {
            result->AddProperty(key, CloneProperty(**second));
        } else {
            result->AddProperty(key, NullProperty());
        }
    }
    return result;
}

}  // namespace Mirelo
