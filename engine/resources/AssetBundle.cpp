/*
 * Opens bundle files in small steps and keeps the opened ones in a registry by name.
 * LoadFromFileAsync creates a request whose Begin checks the file and hooks Step to the end of
 * each frame; Step reads chunks, then parses, validates and registers the bundle. Success, failure
 * and Abort all finish in End, which unhooks the request and lets go of it. The registry shares
 * ownership with callers, so an unloaded bundle can outlive its entry but no longer instantiates
 * anything.
 */
#include "engine/resources/AssetBundle.h"

#include <fstream>
#include <map>

#include "engine/loop/Engine.h"
#include "engine/resources/Files.h"

namespace engine {

namespace {

// The transparent comparator lets GetLoaded search with a string_view without building a string.
std::map<std::string, std::shared_ptr<AssetBundle>, std::less<>>& Loaded() {
    static std::map<std::string, std::shared_ptr<AssetBundle>, std::less<>> loaded;
    return loaded;
}

}  // namespace

// ---- 2. AssetBundleCreateRequest ------------------------------------------------------------

AssetBundleCreateRequest::~AssetBundleCreateRequest() {
    if (frameHook_.IsValid()) Engine::AfterFrameHooks().Remove(frameHook_);
}

// A failure here ends the request before any hook exists, so the caller may receive one that is
// already done.
void AssetBundleCreateRequest::Begin() {
    std::error_code error;
    const auto size = std::filesystem::file_size(path_, error);
    if (error || !std::filesystem::is_regular_file(path_, error)) {
        Fail("The asset bundle file " + PathToUtf8(path_) + " cannot be read.");
        return;
    }
    // Tested before the cast and the reserve, so an oversized file costs no memory.
    if (size > kMaxBundleBytes) {
        Fail("The asset bundle file " + PathToUtf8(path_) + " is larger than " + std::to_string(kMaxBundleBytes) +
             " bytes.");
        return;
    }
    size_ = static_cast<std::size_t>(size);
    content_.reserve(size_);
    // shared_from_this needs an owning shared_ptr, which is why this is not done in the
    // constructor. From here the request owns itself until End.
    keepAlive_ = shared_from_this();
    std::weak_ptr<AssetBundleCreateRequest> weak = keepAlive_;
    frameHook_ = Engine::AfterFrameHooks().Add([weak] {
        // The locked pointer keeps the request alive for the whole Step, even when End drops
        // keepAlive_ in the middle of it.
        if (auto self = weak.lock()) self->Step();
    });
}

void AssetBundleCreateRequest::Step() {
    if (isDone_) return;
    // A file of 150000 bytes takes three steps, of 65536, 65536 and 18928 bytes, and the fourth
    // parses it. An empty file has nothing left to read, so opened_ gives it one pass here before
    // parsing.
    if (content_.size() < size_ || (size_ == 0 && !opened_)) {
        // Read the next chunk; the file is opened again each time, so nothing stays open
        // between frames.
        std::ifstream file(path_, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(content_.size()));
        std::string chunk(std::min(kChunkBytes, size_ - content_.size()), '\0');
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // A file that shrank since Begin gives a short read, which sets the fail state. Bytes
        // added since then are ignored, because size_ is fixed.
        if (!file && chunk.size() > 0) {
            Fail("The asset bundle file " + PathToUtf8(path_) + " could not be read to its end.");
            return;
        }
        content_ += chunk;
        opened_ = true;
        // Parsing takes the last share.
        progress_ = size_ == 0 ? 0.9f : 0.9f * static_cast<float>(content_.size()) / static_cast<float>(size_);
        return;
    }
    auto parsed = Json::Parse(content_, JsonLimits{kMaxBundleBytes, SceneFile::Limits().maxDepth});
    // The text is no longer needed once parsed, so its memory is given up before the bundle is
    // built.
    content_.clear();
    content_.shrink_to_fit();
    if (!parsed) {
        Fail("The asset bundle file " + PathToUtf8(path_) + " is not valid: " + parsed.error());
        return;
    }
    const JsonNode& root = parsed.value();
    if (!root.is_object() || !root.contains("name") || !root["name"].is_string() || root["name"].get<std::string>().empty()) {
        Fail("The asset bundle file " + PathToUtf8(path_) + " has no name.");
        return;
    }
    // A bundle without "prefabs" is accepted and is simply empty.
    JsonNode prefabs = root.contains("prefabs") ? root["prefabs"] : JsonNode::object();
    if (!prefabs.is_object()) {
        Fail("The asset bundle file " + PathToUtf8(path_) + " has \"prefabs\" that are not an object.");
        return;
    }
    const std::string name = root["name"].get<std::string>();
    // Checked only now because the name is inside the file. Of two requests running for the same
    // name, the first to get here registers and the other fails.
    if (Loaded().contains(name)) {
        Fail("The asset bundle \"" + name + "\" is already loaded.");
        return;
    }
    // The constructor is private to this friend, so make_shared could not call it.
    assetBundle_ = std::shared_ptr<AssetBundle>(new AssetBundle(name, std::move(prefabs)));
    Loaded().emplace(name, assetBundle_);
    End();
}

void AssetBundleCreateRequest::Fail(std::string message) {
    error_ = std::move(message);
    End();
}

void AssetBundleCreateRequest::Abort() {
    if (isDone_) return;
    error_ = "Opening the asset bundle was aborted.";
    End();
}

// Failed and aborted requests also report progress 1; only assetBundle_ and error_ tell the
// outcomes apart.
void AssetBundleCreateRequest::End() {
    isDone_ = true;
    progress_ = 1.0f;
    if (frameHook_.IsValid()) Engine::AfterFrameHooks().Remove(frameHook_);
    // Cleared so that the destructor does not remove the hook a second time.
    frameHook_ = {};
    // The last line: dropping the hold may free the request.
    auto self = std::move(keepAlive_);
}

// ---- 3. AssetBundle ---------------------------------------------------------------------------

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::filesystem::path& path) {
    auto request = std::shared_ptr<AssetBundleCreateRequest>(new AssetBundleCreateRequest(path));
    request->Begin();
    return request;
}

std::shared_ptr<AssetBundle> AssetBundle::GetLoaded(std::string_view name) {
    auto found = Loaded().find(name);
    return found == Loaded().end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<std::shared_ptr<AssetBundle>> bundles;
    for (const auto& [name, bundle] : Loaded()) bundles.push_back(bundle);
    return bundles;
}

void AssetBundle::UnloadAllAssetBundles() {
    // Walks a copied list, because Unload erases from the registry and would invalidate an
    // iterator into it.
    for (auto& bundle : GetAllLoadedAssetBundles()) bundle->Unload(true);
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const auto& [name, prefab] : prefabs_.items()) names.push_back(name);
    return names;
}

bool AssetBundle::Contains(std::string_view prefabName) const {
    return prefabs_.contains(std::string(prefabName));
}

Result<LoadedHierarchy> AssetBundle::Instantiate(std::string_view prefabName, Scene* scene) const {
    if (!loaded_) return Result<LoadedHierarchy>::Fail("The asset bundle \"" + name_ + "\" is not loaded.");
    if (!Contains(prefabName)) {
        return Result<LoadedHierarchy>::Fail("The asset bundle \"" + name_ + "\" has no prefab \"" +
                                             std::string(prefabName) + "\".");
    }
    // Wraps the one prefab as a scene file with a single object, so the scene loader builds it.
    // Prefab "Badge" of bundle "Icons" is passed on under the name "Icons/Badge".
    JsonNode file = {{"objects", JsonNode::array({prefabs_[std::string(prefabName)]})}};
    return SceneFile::LoadNode(file, name_ + "/" + std::string(prefabName), scene);
}

// The flag has no name because both values do the same. A second call does nothing.
void AssetBundle::Unload(bool) {
    if (!loaded_) return;
    loaded_ = false;
    auto found = Loaded().find(name_);
    // Compares the object as well as the name, so a bundle only ever removes its own entry.
    if (found == Loaded().end() || found->second.get() != this) return;
    // The registry may hold the last reference: it goes after the erase has finished.
    std::shared_ptr<AssetBundle> last = std::move(found->second);
    Loaded().erase(found);
}

}  // namespace engine
