#pragma once
// AssetBundle: a packaged file of prefabs, opened at run time from a file and kept by name
// until unloaded.
//
// Sections:
//   1. The format
//   2. AssetBundleCreateRequest (opening over frames)
//   3. AssetBundle (the registry of loaded bundles, prefabs, Unload)
//
// ---- 1. The format
//     {"name": "Icons",
//      "prefabs": {"Badge": { one object, as in a scene file (SceneFile.h) }, ...}}
// "name" names the bundle in the registry; a bundle whose name is already loaded is refused,
// so one name is only ever one bundle. The file is outside input (it is usually downloaded):
// it is read with a size limit and parsed with the scene files' limits, and a damaged one
// only fails its request.
//
// Opening runs over frames, so a large file never stalls one: each frame (the engine's
// after-frame hook) reads one chunk and reports the progress; the frame after the last chunk
// parses the file and registers the bundle. Main thread only.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Result.h"
#include "engine/resources/SceneFile.h"
#include "engine/serialization/Json.h"

namespace engine {

class AssetBundle;

// ---- 2. AssetBundleCreateRequest ------------------------------------------------------------

class AssetBundleCreateRequest : public std::enable_shared_from_this<AssetBundleCreateRequest> {
public:
    static constexpr std::size_t kChunkBytes = 64u * 1024u;
    static constexpr std::size_t kMaxBundleBytes = 64u * 1024u * 1024u;

    ~AssetBundleCreateRequest();

    bool isDone() const { return isDone_; }
    // Polled by routines (co_await).
    bool IsDone() const { return isDone_; }
    // 0..1: the share of the file read so far, 1 once done.
    float progress() const { return progress_; }
    // The opened bundle; none while opening and when opening failed.
    const std::shared_ptr<AssetBundle>& assetBundle() const { return assetBundle_; }
    // Why opening failed; empty otherwise.
    const std::string& error() const { return error_; }

    // Stops opening: the request ends at once without a bundle. A bundle it already opened
    // stays loaded (the caller unloads it).
    void Abort();

private:
    friend class AssetBundle;
    explicit AssetBundleCreateRequest(std::filesystem::path path) : path_(std::move(path)) {}
    void Begin();
    void Step();
    void Fail(std::string message);
    void End();

    std::filesystem::path path_;
    std::string content_;
    std::size_t size_ = 0;
    bool opened_ = false;
    bool isDone_ = false;
    float progress_ = 0.0f;
    std::shared_ptr<AssetBundle> assetBundle_;
    std::string error_;
    Subscription frameHook_;
    // Holds the request while it runs, so that a caller may drop it meanwhile.
    std::shared_ptr<AssetBundleCreateRequest> keepAlive_;
};

// ---- 3. AssetBundle ---------------------------------------------------------------------------

class AssetBundle {
public:
    // Starts opening the file; the request tells when it has ended.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::filesystem::path& path);
    // The loaded bundle of this name; none when there is none.
    static std::shared_ptr<AssetBundle> GetLoaded(std::string_view name);
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    // Unloads every bundle (tests, shut-down).
    static void UnloadAllAssetBundles();

    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view prefabName) const;
    // Builds a copy of the prefab into `scene` (the active scene when null). Fails for an
    // unknown name and for an unloaded bundle.
    Result<LoadedHierarchy> Instantiate(std::string_view prefabName, Scene* scene = nullptr) const;

    // Takes the bundle out of the registry; its name can be opened again. The flag is kept
    // for callers that pass it: copies already made are scene objects and stay either way.
    void Unload(bool unloadAllLoadedObjects);

private:
    friend class AssetBundleCreateRequest;
    AssetBundle(std::string name, JsonNode prefabs) : name_(std::move(name)), prefabs_(std::move(prefabs)) {}

    std::string name_;
    JsonNode prefabs_;
    bool loaded_ = true;
};

}  // namespace engine
