#pragma once
// Resources: the packaged resources of the assets folder, by name.
//
// Sections:
//   1. Text and binary resources
//   2. Data assets
//
// Names are relative to the assets folder with '/' between folders ("Core/config.json") and
// go through SafeJoin, so a name from outside input can never reach a file elsewhere.
//
// A data asset lives in assets/data/<name>.asset.json:
//     {"type": "Tavik::Core::GameSettings", "fields": {"speed": 3, "icon": {"asset": "Coin"}}}
// The type must be a registered DataAsset class (only those can be made from a file); the
// fields are read through the class's field list (RecordJson), and a Ref field naming another
// data asset as {"asset": "<name>"} gets that asset. An asset is loaded once and kept until
// UnloadAll; every Load of its name returns the same object. Assets are main-thread objects.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Result.h"
#include "engine/scene/DataAsset.h"
#include "engine/serialization/Json.h"

namespace engine {

class Resources {
public:
    // ---- 1. Text and binary resources

    // The file of a resource name: the name as given, else with ".txt", ".json" or ".bytes"
    // added. Fails for a missing resource and for a refused name.
    static Result<std::filesystem::path> Find(std::string_view name);
    static Result<std::string> LoadText(std::string_view name);
    static Result<std::vector<std::uint8_t>> LoadBytes(std::string_view name);

    // ---- 2. Data assets

    // The asset of this name, or none when there is no such asset or it is not a T. Missing
    // is not logged (the caller knows whether it matters); a damaged asset file is.
    template <class T>
        requires std::is_base_of_v<DataAsset, T>
    static T* Load(std::string_view name) {
        return dynamic_cast<T*>(LoadAsset(name));
    }
    static DataAsset* LoadAsset(std::string_view name);

    // Makes an asset known under a name without a file (assets made at run time, tests); it
    // replaces an asset of that name only when no Ref to the old one is expected to live on.
    static DataAsset* Add(std::string name, std::unique_ptr<DataAsset> asset);
    // The name an asset is known under; empty for an object Resources does not hold.
    static std::string NameOf(const Object* asset);

    // The file form of an asset, for tools and tests (Ref fields to held assets by name).
    static JsonNode SaveAsset(const DataAsset& asset);
    // The file of an asset name (it may not exist).
    static Result<std::filesystem::path> AssetFile(std::string_view name);

    // Drops every held asset (their Refs read as none) and forgets missing names.
    static void UnloadAll();
};

}  // namespace engine
