/*
 * Finds resource files below the assets folder and turns data-asset files into objects held in one
 * cache. LoadAsset answers from the cache when it can; otherwise it parses the file, creates the
 * registered type, caches the object and then reads its fields, loading referenced assets
 * recursively. Callers get plain pointers while the cache keeps ownership, so a pointer lasts
 * until Add replaces that name or UnloadAll runs. SaveAsset produces the same JSON shape that
 * LoadAsset reads.
 */
#include "engine/resources/Resources.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "engine/resources/Files.h"
#include "engine/serialization/RecordJson.h"
#include "engine/types/Types.h"

namespace engine {

namespace {

// An asset in "assets" has its reverse entry in "names", keyed by address; the two must change
// together, or NameOf could answer for an object that is gone.
struct Cache {
    std::unordered_map<std::string, std::unique_ptr<DataAsset>> assets;
    std::unordered_map<const Object*, std::string> names;
    // Names already looked for and not found (or found damaged): a per-frame Load of a missing
    // asset costs a look-up, not a file-system call, and a damaged file is reported once.
    std::unordered_set<std::string> missing;
    int loadDepth = 0;
};

Cache& TheCache() {
    // Never freed: held assets are engine objects, and the object table they unregister from
    // must not be gone when they are, whatever the order of destruction at exit.
    static Cache* cache = new Cache();
    return *cache;
}

// Chains of assets naming assets are short in practice; a bound keeps a damaged or endless
// chain from using up the stack.
constexpr int kMaxAssetChain = 32;

// "ui/icons/Badge" gives "Badge"; a name without a slash comes back whole.
std::string LastSegment(std::string_view name) {
    auto slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

}  // namespace

// ---- 1. Text and binary resources -------------------------------------------------------

Result<std::filesystem::path> Resources::Find(std::string_view name) {
    const std::filesystem::path folder = Application::assetsFolder();
    static const char* const extensions[] = {"", ".txt", ".json", ".bytes"};
    // The exact name is tried first, so "notes" means notes, then notes.txt, notes.json and
    // notes.bytes, and the first existing file wins.
    for (const char* extension : extensions) {
        Result<std::filesystem::path> path = SafeJoin(folder, std::string(name) + extension);
        // A refused name ends the search with the reason, instead of being reported as not found.
        if (!path) return path;
        if (Files::IsFile(path.value())) return path;
    }
    return Result<std::filesystem::path>::Fail("no resource named \"" + std::string(name) + "\" in \"" +
                                               PathToUtf8(folder) + "\"");
}

Result<std::string> Resources::LoadText(std::string_view name) {
    Result<std::filesystem::path> path = Find(name);
    if (!path) return Result<std::string>::Fail(path.error());
    return Files::ReadText(path.value());
}

Result<std::vector<std::uint8_t>> Resources::LoadBytes(std::string_view name) {
    Result<std::filesystem::path> path = Find(name);
    if (!path) return Result<std::vector<std::uint8_t>>::Fail(path.error());
    return Files::ReadBytes(path.value());
}

// ---- 2. Data assets ---------------------------------------------------------------------

Result<std::filesystem::path> Resources::AssetFile(std::string_view name) {
    // "enemies/Boss" becomes data/enemies/Boss.asset.json. The join starts at "data", so a name
    // cannot reach the other resources in the assets folder.
    return SafeJoin(Application::assetsFolder() / "data", std::string(name) + ".asset.json");
}

DataAsset* Resources::LoadAsset(std::string_view name) {
    Cache& cache = TheCache();
    const std::string key(name);
    if (auto it = cache.assets.find(key); it != cache.assets.end()) return it->second.get();
    // Stays in force until Add supplies this name or UnloadAll clears the set; a file that appears
    // on disk meanwhile is not noticed.
    if (cache.missing.count(key)) return nullptr;

    Result<std::filesystem::path> file = AssetFile(name);
    if (!file) {
        Debug::LogError("Resources: the data asset name is refused: " + file.error());
        cache.missing.insert(key);
        return nullptr;
    }
    // A file that does not exist is not logged here; the caller sees null and decides whether it
    // matters.
    if (!Files::IsFile(file.value())) {
        cache.missing.insert(key);
        return nullptr;
    }
    const std::string where = PathToUtf8(file.value());
    auto fail = [&](const std::string& why) -> DataAsset* {
        Debug::LogError("Resources: the data asset \"" + key + "\" (" + where + ") cannot be loaded: " + why);
        cache.missing.insert(key);
        return nullptr;
    };
    // The outermost asset loads at depth 0 and the 32nd in a chain at depth 31, so the 33rd is
    // refused. Assets already cached return earlier and do not count.
    if (cache.loadDepth >= kMaxAssetChain) return fail("assets name each other more than 32 deep");

    Result<std::string> text = Files::ReadText(file.value());
    if (!text) return fail(text.error());
    Result<JsonNode> parsed = Json::Parse(text.value());
    if (!parsed) return fail(parsed.error());
    const JsonNode& root = parsed.value();
    if (!root.is_object()) return fail("the file holds " + std::string(Json::KindName(root)) + ", not an object");
    auto type = root.find("type");
    if (type == root.end() || !type->is_string()) return fail("it has no \"type\" text");
    // Only registered data-asset classes can be made from a name read in a file.
    std::unique_ptr<DataAsset> made = Types::Create<DataAsset>(type->get<std::string>());
    if (!made) return fail("\"" + type->get<std::string>() + "\" is not a registered data-asset type");

    DataAsset* asset = made.get();
    asset->name = LastSegment(name);
    // Held before its fields are read, so assets that name each other find each other.
    cache.names[asset] = key;
    cache.assets.emplace(key, std::move(made));

    // Without "fields" the asset keeps the values its construction gave it.
    if (auto fields = root.find("fields"); fields != root.end()) {
        RecordJsonHooks hooks;
        hooks.readReference = [&](const FieldRef& field, const JsonNode& value, const std::string& path) {
            if (value.is_null()) {
                field.SetObject(nullptr);
                return;
            }
            // end() stands for "no usable name", so a value that is not an object and an object
            // without "asset" take the same branch.
            auto other = value.is_object() ? value.find("asset") : value.end();
            if (other == value.end() || !other->is_string()) {
                Debug::LogWarning("Resources: " + where + ": member \"" + path +
                                  "\" is a reference that is not {\"asset\": name}; it stays empty");
                return;
            }
            // Recursion happens here. If A names B and B names A, loading A loads B, whose request
            // for A hits the cache and gets the pointer, although A's fields are still being read.
            // Code run during loading must not rely on the target being complete.
            DataAsset* target = LoadAsset(other->get<std::string>());
            if (!target) {
                Debug::LogWarning("Resources: " + where + ": member \"" + path + "\" names the missing asset \"" +
                                  other->get<std::string>() + "\"; it stays empty");
            } else if (!field.SetObject(target)) {
                Debug::LogWarning("Resources: " + where + ": member \"" + path + "\" names the asset \"" +
                                  other->get<std::string>() + "\" of the wrong type; it stays empty");
            }
        };
        RecordJsonReadOptions options;
        options.origin = where;
        options.hooks = &hooks;
        // Nested loads happen only inside ReadFields, so the depth is raised just around it.
        // Nothing may return between the two changes, or the count would stay too high.
        ++cache.loadDepth;
        Result<void> read = RecordJson::ReadFields(*fields, [asset](FieldVisitor& v) { asset->Fields(v); }, options);
        --cache.loadDepth;
        // Unlike the earlier failures this one keeps the asset: it is already cached and others
        // may point to it, so it is returned with whatever fields were read.
        if (!read) Debug::LogError("Resources: the data asset \"" + key + "\": " + read.error());
    }
    return asset;
}

// Takes ownership and replaces any asset of the same name, which destroys the old one and leaves
// earlier pointers to it invalid. A null asset changes nothing.
DataAsset* Resources::Add(std::string name, std::unique_ptr<DataAsset> asset) {
    if (!asset) return nullptr;
    Cache& cache = TheCache();
    DataAsset* raw = asset.get();
    if (raw->name.empty()) raw->name = LastSegment(name);
    if (auto it = cache.assets.find(name); it != cache.assets.end()) {
        // Erased while the old address is still at hand; a later object could be given the same
        // address and would inherit the name.
        cache.names.erase(it->second.get());
        cache.assets.erase(it);
    }
    cache.missing.erase(name);
    // Copies the name before the next line moves it away.
    cache.names[raw] = name;
    cache.assets.emplace(std::move(name), std::move(asset));
    return raw;
}

// The pointer serves only as a key and is not followed, so null or an object the cache does not
// hold gives an empty string.
std::string Resources::NameOf(const Object* asset) {
    auto& names = TheCache().names;
    auto it = names.find(asset);
    return it == names.end() ? std::string() : it->second;
}

// Builds the JSON only and writes no file.
JsonNode Resources::SaveAsset(const DataAsset& asset) {
    RecordJsonHooks hooks;
    hooks.writeReference = [](const FieldRef& field) {
        Object* target = field.GetObject();
        std::string name = target ? NameOf(target) : std::string();
        // An empty reference and one to an object without a cached name both become null, which
        // loads as an empty reference. A cached one becomes {"asset": "enemies/Boss"}.
        if (name.empty()) return JsonNode(nullptr);
        return JsonNode{{"asset", name}};
    };
    JsonNode root = JsonNode::object();
    root["type"] = Types::FullName(typeid(asset));
    // Fields serves reading and writing alike and is not const, hence the cast; here it is only
    // visited for writing.
    root["fields"] = RecordJson::WriteFields([&asset](FieldVisitor& v) { const_cast<DataAsset&>(asset).Fields(v); },
                                             &hooks);
    return root;
}

void Resources::UnloadAll() {
    Cache& cache = TheCache();
    // Moved out first: an asset's destructor may ask Resources for something.
    auto assets = std::move(cache.assets);
    // A moved-from map is valid but its content is unspecified, so it is cleared explicitly.
    cache.assets.clear();
    cache.names.clear();
    cache.missing.clear();
    // The assets are destroyed here, with the tables already empty: a destructor calling NameOf
    // gets an empty string, not a half-removed entry. Pointers handed out earlier end here.
    assets.clear();
}

}  // namespace engine
