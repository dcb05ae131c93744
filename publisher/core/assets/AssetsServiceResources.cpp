// AssetsService, section 2: the resources the "CoreAssets" node names, their downloads into
// the cache, and the loading of cached, shipped and temporary files as textures and bundles.
//
// Sections:
//   1. Lookup, servers, addresses
//   2. Paths and up-to-date tests
//   3. Download state and downloads
//   4. Loading configured and temporary resources
//   5. Loading a file (textures, bundles)
//   6. Stop
//
// Every path a variant names comes from the remotely patchable configuration: it is made
// through GetVariantCachePath, GetEarlierLayoutPath and GetStreamingAssetsFilePath only, each
// of which refuses a path that would leave its folder. A refused path fails the request it
// belongs to (status 200 for a load, the failed callback for a download); nothing escapes into
// the frame loop and nothing outside the folders is read, written, moved or deleted.

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "engine/resources/Files.h"
#include "engine/routines/Routine.h"
#include "publisher/core/assets/AssetCache.h"
#include "publisher/core/assets/AssetFileDownloadRequest.h"
#include "publisher/core/assets/AssetsService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/threading/ComponentHostService.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"
#include "publisher/core/utilities/FileUtility.h"

namespace Mirelo::Assets {

namespace fs = std::filesystem;

// A bundle being opened, as the stop sees it.
struct AssetsService::BundleLoad {
    // Shared with the caller of LoadBundle; IsDone on it is the test both the routine and the stop
    // use to decide whether the load still needs an end.
    std::shared_ptr<BundleRequest> request;
    // The engine's opening operation. OpenBundle polls it once a frame, and EndCutShort aborts it.
    std::shared_ptr<engine::AssetBundleCreateRequest> opening;
    // Set only after StartRoutine has returned, so the body of OpenBundle must not rely on it. The
    // stop uses it to end the routine.
    engine::RoutineHandle routine;
};

namespace {

// The largest texture file read into memory.
constexpr std::size_t kMaxTextureFileBytes = 64u * 1024u * 1024u;

// " variant \"id\"", or nothing for a variant without an identifier.
std::string VariantLabel(const AssetsResourceVariant& variant) {
    // The leading space belongs to the label, so a log pattern such as Resource "{0}"{1} reads
    // Resource "logo" variant "hd" with an identifier and Resource "logo" without one.
    return variant.identifier.empty() ? std::string() : " variant \"" + variant.identifier + "\"";
}

// Ends a request as failed with this error and status.
void Fail(AssetRequest& request, std::string error, std::int32_t status) {
    // Error, status and state are set before Finish, so a listener that runs at the end reads the
    // final values.
    request.SetError(std::move(error));
    request.SetStatusCode(status);
    request.SetState(AssetRequestState::Idle);
    request.Finish(false);
}

// A new request with its listeners subscribed before any work starts.
template <class Request, class Callback, class... Args>
std::shared_ptr<Request> NewRequest(Callback ended, Callback progressUpdated, Args&&... args) {
    // Loads can end inside the call that starts them, for example a texture read from the cache.
    // Listeners added after the start would miss that end, and for the same reason a caller may
    // receive a request that is already done.
    auto request = std::make_shared<Request>(std::forward<Args>(args)...);
    if (ended) request->AddFinished(std::move(ended));
    if (progressUpdated) request->AddProgressUpdated(std::move(progressUpdated));
    return request;
}

}  // namespace

// ---- 1. Lookup, servers, addresses ----------------------------------------------------------------

AssetsService::Located AssetsService::Find(const ResourceKey& key) {
    // The node is created on first use, so lookups before a configuration was read find an empty
    // list and throw the exception for an unknown resource instead of dereferencing null.
    // ServerFor reads the node without a test and therefore needs a Find before it.
    if (!configNode_) configNode_ = std::make_shared<AssetsConfigNode>();
    // With duplicate identifiers the first entry in configuration order wins. The pointers
    // returned below point into the node's own vectors, so they hold only while the node lives and
    // those vectors do not change.
    auto resource = std::find_if(configNode_->resources.begin(), configNode_->resources.end(),
                                 [&](const AssetsResource& r) { return r.identifier == key.resource; });
    if (resource == configNode_->resources.end()) {
        throw ArgumentException("Could not find resource named \"" + key.resource + "\" in Assets config.");
    }
    // A named variant is matched exactly, with no fallback to the default variants. Naming a
    // variant of a resource whose list is empty therefore throws.
    if (key.variant) {
        auto variant = std::find_if(resource->variants.begin(), resource->variants.end(),
                                    [&](const AssetsResourceVariant& v) { return v.identifier == *key.variant; });
        if (variant == resource->variants.end()) {
            throw ArgumentException("Variant with identifier \"" + *key.variant + "\" does not exist in \"" +
                                    resource->identifier + "\" resource.");
        }
        return {&*resource, &*variant};
    }
    if (!resource->HasVariants()) return {&*resource, &resource->defaultVariant};
    // The order of the resource's own variants decides, not the order in which defaults were
    // added: with variants hd, sd and defaults sd, hd the result is hd.
    for (AssetsResourceVariant& variant : resource->variants) {
        if (std::find(defaultVariants_.begin(), defaultVariants_.end(), variant.identifier) != defaultVariants_.end()) {
            return {&*resource, &variant};
        }
    }
    throw ArgumentException("Resource with identifier \"" + resource->identifier +
                            "\" contains at least one variant. None from default variants were found. Use GetVariant "
                            "with variantName instead.");
}

const AssetsServerConfig& AssetsService::ServerFor(const AssetsResourceVariant& variant) const {
    // A variant's own server replaces the common one as a whole, and only its url decides. Other
    // values set beside an empty url are ignored; nothing is merged field by field.
    return variant.customServerConfig.url.empty() ? configNode_->serverConfig : variant.customServerConfig;
}

std::string AssetsService::CombineUri(std::string_view base, std::string_view relative) {
    // Joining "host//" and "/a/b" gives "host/a/b", and an empty relative part gives "host/". The
    // exception reaches the caller of the load or download unless it is caught there.
    if (base.empty()) throw ArgumentException("Server url cannot be empty.");
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
    return std::string(base) + "/" + std::string(relative);
}

// ---- 2. Paths and up-to-date tests -----------------------------------------------------------------

engine::Result<std::string> AssetsService::GetEarlierLayoutPath(const AssetsResourceVariant& variant) {
    // The configuration may write the server path with leading slashes. They are cut before the
    // check, so that "/ui/logo.png" is judged as a relative path and becomes
    // "AssetBundles/ui/logo.png". A path of slashes alone counts as no path.
    std::string_view path = variant.serverRelativePath;
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // Without a server path there is no earlier copy.
    if (path.empty()) return std::string();
    // An unsafe path is an error and not an empty string, because callers read the empty string as
    // "no earlier copy" and would carry on.
    if (!FileUtility::IsSafeRelativePath(path)) {
        return engine::Result<std::string>::Fail("The server path \"" + variant.serverRelativePath +
                                                 "\" cannot name a file inside the cache.");
    }
    return std::string(AssetCache::ConfiguredResourcesFolder) + "/" + std::string(path);
}

engine::Result<fs::path> AssetsService::GetStreamingAssetsFilePath(const AssetsResourceVariant& variant) {
    // The error of the join is replaced by one that quotes the configured path, so the log shows
    // which entry to correct.
    auto path = engine::SafeJoin(AssetCache::StreamingAssetsPath(), variant.streamingAssetsPath);
    if (!path) {
        return engine::Result<fs::path>::Fail("The streaming-assets path \"" + variant.streamingAssetsPath +
                                              "\" cannot name a file inside the streaming-assets folder.");
    }
    return path;
}

bool AssetsService::IsShippedCopyUpToDate(const AssetsResourceVariant& variant) const {
    // A shipped copy newer than required still counts: with version 3 required, shipped 3 and 5
    // pass and shipped 2 does not. The version comes from the configuration; only the existence of
    // the file is tested on disk.
    if (variant.streamingAssetsPath.empty() || variant.versionInStreamingAssets < variant.requiredVersion) return false;
    auto path = GetStreamingAssetsFilePath(variant);
    if (!path) {
        Log::Error(path.error());
        return false;
    }
    return engine::Files::IsFile(*path);
}

bool AssetsService::IsVariantUpToDate(const AssetsResource& resource, const AssetsResourceVariant& variant) const {
    // The shipped copy is asked first, so a variant can be up to date with nothing in the cache. A
    // refused path counts as not up to date and is logged; it does not throw.
    if (IsShippedCopyUpToDate(variant)) return true;
    auto cachePath = GetVariantCachePath(resource, variant);
    if (!cachePath) {
        Log::Error(cachePath.error());
        return false;
    }
    return AssetCache::IsCachedFileUpToDate(*cachePath, variant.requiredVersion);
}

bool AssetsService::IsResourceUpToDate(const ResourceKey& key) {
    // Find throws for an unknown resource or variant, so false here means a known variant without
    // a current copy.
    const Located located = Find(key);
    return IsVariantUpToDate(*located.resource, *located.variant);
}

void AssetsService::DeleteCachedResource(const ResourceKey& key) {
    const Located located = Find(key);
    auto cachePath = GetVariantCachePath(*located.resource, *located.variant);
    if (!cachePath) {
        Log::Error(cachePath.error());
        return;
    }
    // Only the copy at the present cache path is deleted. The shipped copy stays, as does one
    // under the earlier layout, so IsResourceUpToDate can still answer true afterwards.
    AssetCache::DeleteFile(AssetCache::LocateCachedFile(*cachePath).path, true);
}

std::string AssetsService::GetCachedResourcePath(const ResourceKey& key) {
    const Located located = Find(key);
    auto cachePath = GetVariantCachePath(*located.resource, *located.variant);
    if (!cachePath) {
        Log::Error(cachePath.error());
        return {};
    }
    // This is the place in the cache even when the shipped copy is the one that LoadTexture or
    // LoadBundle would use. The version is not compared here; IsResourceUpToDate does that. An
    // empty string means the path was refused.
    auto absolute = AssetCache::AbsolutePath(AssetCache::LocateCachedFile(*cachePath).path);
    return absolute ? engine::PathToUtf8(*absolute) : std::string();
}

// ---- 3. Download state and downloads ---------------------------------------------------------------

std::shared_ptr<IAssetRequest> AssetsService::GetCurrentDownloadRequest(const ResourceKey& key) {
    // Null when nothing is being downloaded. The request may come from DownloadResource or from a
    // load that had to download first, since both record themselves in the variant.
    return Find(key).variant->DownloadRequest;
}

void AssetsService::CancelDownload(const ResourceKey& key) {
    const Located located = Find(key);
    // This copy keeps the request alive during the cancel, because the callbacks of the download
    // may clear the variant's own pointer meanwhile.
    const std::shared_ptr<AssetRequest> request = located.variant->DownloadRequest;
    if (!request) {
        if (key.variant) {
            Log::WarningFormat(
                "There is no asset download request being active for the resource: {0} with variant {1}.",
                key.resource, *key.variant);
        } else {
            Log::WarningFormat("There is no asset download request being active for the resource: {0}.", key.resource);
        }
        return;
    }
    // A load still recorded in the variant but already past its download is in the Loading state
    // and is left to finish.
    if (request->State() == AssetRequestState::Downloading) request->CancelDownload();
}

void AssetsService::DownloadResource(const ResourceKey& key, ProgressCallback progressChangedTo,
                                     RequestCallback succeeded, RequestCallback failed) {
    const Located located = Find(key);
    AssetsResource& resource = *located.resource;
    AssetsResourceVariant& variant = *located.variant;
    // The address is built before the cache is looked at, so an empty server url throws here even
    // for a variant that is already cached. LoadResource builds it only when it must download.
    const std::string url = CombineUri(ServerFor(variant).url, variant.serverRelativePath);
    auto failAtOnce = [&] {
        // The failed callback gets a ready-made failed request in place of a real one, so it has
        // an object to inspect although no download was started. Progress goes to 1 first, so a
        // progress display is completed on this path too.
        std::shared_ptr<IAssetFileDownloadRequest> request =
            std::make_shared<FailedProcessingAssetFileDownloadRequest>(url);
        if (progressChangedTo) progressChangedTo(1.0f);
        if (failed) failed(request);
    };
    auto cachePath = GetVariantCachePath(resource, variant);
    if (!cachePath) {
        Log::Error(cachePath.error());
        failAtOnce();
        return;
    }
    // Used when no transfer is needed. Both callbacks run before DownloadResource returns, and the
    // variant's DownloadRequest is not touched, so GetCurrentDownloadRequest does not show this
    // request.
    auto servedFromCache = [&] {
        auto request = AssetFileDownloadRequest::Create(url, *cachePath, variant.requiredVersion, Timeout());
        if (progressChangedTo) progressChangedTo(1.0f);
        request->CompleteFromCache();
        if (succeeded) succeeded(request);
    };
    // This also settles a shipped copy that is recent enough: nothing is downloaded into the cache
    // for it.
    if (IsVariantUpToDate(resource, variant)) {
        servedFromCache();
        return;
    }
    const std::string label = VariantLabel(variant);
    // From here on the variant needs a move or a download, and all its paths must hold first. One
    // bad path refuses the whole request, including a streaming-assets path that this method would
    // not read.
    auto earlier = GetEarlierLayoutPath(variant);
    if (!earlier) {
        Log::Error(earlier.error());
        failAtOnce();
        return;
    }
    if (!variant.streamingAssetsPath.empty()) {
        if (auto shipped = GetStreamingAssetsFilePath(variant); !shipped) {
            Log::Error(shipped.error());
            failAtOnce();
            return;
        }
    }
    // No test for equal paths is needed, unlike in LoadResource: if both paths were the same, an
    // up-to-date file there would already have been served above.
    if (!earlier->empty() && AssetCache::IsCachedFileUpToDate(*earlier, variant.requiredVersion)) {
        Log::InfoFormat("Moving resource \"{0}\"{1} to the new path...", resource.identifier, label);
        AssetCache::MoveCachedFile(*earlier, *cachePath);
        servedFromCache();
        return;
    }
    // One download per variant at a time. A second caller is not attached to the running one; it
    // fails at once, while the first continues undisturbed.
    if (variant.DownloadRequest) {
        failAtOnce();
        return;
    }

    auto assetRequest = std::make_shared<AssetRequest>();
    assetRequest->SetState(AssetRequestState::Downloading);
    // Recorded before the download starts, so a call made from one of its callbacks already sees
    // the variant as busy and CancelDownload can find the request.
    variant.DownloadRequest = assetRequest;
    auto download = AssetFileDownloadRequest::Create(url, *cachePath, variant.requiredVersion, Timeout());
    assetRequest->FileDownloadRequest = download;
    // The node is kept by the callbacks, so the variant they clear outlives a stop meanwhile.
    std::shared_ptr<AssetsConfigNode> node = configNode_;
    // A plain pointer into the node's vector; it is valid in the callbacks only because they also
    // hold the node.
    AssetsResourceVariant* state = &variant;
    auto clear = [node, state, assetRequest] {
        // The comparison keeps a late callback from clearing a newer request that has taken the
        // variant's place.
        if (node && state->DownloadRequest == assetRequest) state->DownloadRequest.reset();
    };
    Log::InfoFormat("Downloading resource \"{0}\"{1} from remote server...", resource.identifier, label);
    std::weak_ptr<AssetRequest> weak = assetRequest;
    download->StartDownload(
        [weak, progressChangedTo](float progress) {
            if (auto held = weak.lock()) held->SetProgress(progress);
            if (progressChangedTo) progressChangedTo(progress);
        },
        [assetRequest, clear, succeeded](const std::shared_ptr<IAssetFileDownloadRequest>& done) {
            // The listeners of the asset request run at Finish, while the variant is still marked
            // as busy. The caller's succeeded callback comes after clear, so it may start another
            // request for the same variant.
            assetRequest->SetStatusCode(AssetsRequestStatusCode::Success);
            assetRequest->Finish(true);
            assetRequest->SetState(AssetRequestState::Idle);
            clear();
            if (succeeded) succeeded(done);
        },
        [assetRequest, clear, failed](const std::shared_ptr<IAssetFileDownloadRequest>& done) {
            // Error and status are copied from the file download before Finish, so holders of the
            // asset request see the same reason as the failed callback. That callback runs after
            // clear and may therefore retry.
            assetRequest->SetError(done->Error());
            assetRequest->SetStatusCode(done->StatusCode());
            assetRequest->SetState(AssetRequestState::Idle);
            assetRequest->Finish(false);
            clear();
            if (failed) failed(done);
        });
}

// ---- 4. Loading configured and temporary resources -------------------------------------------------

std::shared_ptr<ITextureRequest> AssetsService::LoadTexture(const ResourceKey& key, TextureCallback ended,
                                                            TextureCallback progressUpdated) {
    // An unknown resource or variant throws before a request exists, so the ended callback is not
    // called for it; later failures are reported through the request.
    const Located located = Find(key);
    auto request = NewRequest<TextureRequest>(std::move(ended), std::move(progressUpdated));
    LoadResource(request, located);
    return request;
}

std::shared_ptr<IBundleRequest> AssetsService::LoadBundle(const ResourceKey& key, BundleCallback ended,
                                                          BundleCallback progressUpdated) {
    const Located located = Find(key);
    auto request = NewRequest<BundleRequest>(std::move(ended), std::move(progressUpdated));
    // A bundle that is already in memory is handed out as it is, because opening the same bundle a
    // second time fails (see the error text in OpenBundle). On this branch neither version nor
    // path is checked, so a newer required version does not replace a loaded bundle.
    const std::string& resourceName = located.variant->resourceName;
    if (!resourceName.empty()) {
        if (auto loaded = engine::AssetBundle::GetLoaded(resourceName)) {
            Log::InfoFormat("Loading asset bundle \"{0}\" from memory...", resourceName);
            request->SetBundle(std::move(loaded));
            request->Finish(true);
            return request;
        }
    }
    LoadResource(request, located);
    return request;
}

std::shared_ptr<ITextureRequest> AssetsService::LoadTemporaryTexture(const std::string& url, std::uint32_t version,
                                                                     const TextureLoadArgs& args, TextureCallback ended,
                                                                     TextureCallback progressUpdated) {
    // The load arguments belong to the request and are read when the file is decoded, which can be
    // after a download.
    auto request = NewRequest<TextureRequest>(std::move(ended), std::move(progressUpdated), args);
    LoadTemporaryResource(request, url, version);
    return request;
}

std::shared_ptr<IBundleRequest> AssetsService::LoadTemporaryBundle(const std::string& url, std::uint32_t version,
                                                                   BundleCallback ended,
                                                                   BundleCallback progressUpdated) {
    auto request = NewRequest<BundleRequest>(std::move(ended), std::move(progressUpdated));
    LoadTemporaryResource(request, url, version);
    return request;
}

void AssetsService::LoadResource(const std::shared_ptr<AssetRequest>& request, const Located& located) {
    // The sources are tried in a fixed order: shipped copy, copy under the earlier layout, cache,
    // server. The first copy that meets the required version wins, even when a later source holds
    // a newer one.
    AssetsResource& resource = *located.resource;
    AssetsResourceVariant& variant = *located.variant;
    const std::string label = VariantLabel(variant);
    // Every path the variant names is checked before any of them is used.
    auto cachePath = GetVariantCachePath(resource, variant);
    auto earlier = GetEarlierLayoutPath(variant);
    if (!cachePath || !earlier) {
        Fail(*request, !cachePath ? cachePath.error() : earlier.error(), AssetsRequestStatusCode::ResourceLoadFailed);
        return;
    }
    if (!variant.streamingAssetsPath.empty()) {
        auto shipped = GetStreamingAssetsFilePath(variant);
        if (!shipped) {
            Fail(*request, shipped.error(), AssetsRequestStatusCode::ResourceLoadFailed);
            return;
        }
        // Any shipped version from the required one upwards is used. With version 3 required,
        // shipped 5 loads with the warning, shipped 3 loads without it, and shipped 2 falls
        // through to the cache.
        if (IsShippedCopyUpToDate(variant)) {
            if (variant.requiredVersion < variant.versionInStreamingAssets) {
                Log::WarningFormat("Resource \"{0}\"{1} version in streaming assets is higher than required. It can "
                                   "cause unexpected error in future updates.",
                                   resource.identifier, label);
            }
            Log::InfoFormat("Loading resource \"{0}\"{1} from streaming assets...", resource.identifier, label);
            LoadResourceFromFile(request, *shipped);
            return;
        }
    }
    // The two paths can be equal: resource "logo" without a variant identifier and with server
    // path "/logo" gives "AssetBundles/logo" for both. Without the inequality test the file would
    // be moved onto itself.
    if (!earlier->empty() && *earlier != *cachePath &&
        AssetCache::IsCachedFileUpToDate(*earlier, variant.requiredVersion)) {
        Log::InfoFormat("Moving resource \"{0}\"{1} to the new path...", resource.identifier, label);
        AssetCache::MoveCachedFile(*earlier, *cachePath);
    } else if (!AssetCache::IsCachedFileUpToDate(*cachePath, variant.requiredVersion)) {
        // Two downloads of one variant would write to the same cache path, so the second load
        // fails with its own status, which lets a caller tell this from a broken file and try
        // again later.
        if (variant.DownloadRequest) {
            Fail(*request,
                 "Another request is already downloading the resource variant. Check if any request is downloading "
                 "the variant before starting the download. ",
                 AssetsRequestStatusCode::AlreadyDownloading);
            return;
        }
        Log::InfoFormat("Downloading resource \"{0}\"{1} from remote server...", resource.identifier, label);
        variant.DownloadRequest = request;
        DownloadAndLoad(request, CombineUri(ServerFor(variant).url, variant.serverRelativePath), *cachePath,
                        variant.requiredVersion, &variant);
        return;
    }
    Log::InfoFormat("Loading resource \"{0}\"{1} from local cache...", resource.identifier, label);
    // Reached after a move as well as for a file already in place, so the file is located anew
    // here and not remembered from the test above.
    auto absolute = AssetCache::AbsolutePath(AssetCache::LocateCachedFile(*cachePath).path);
    if (!absolute) {
        Fail(*request, absolute.error(), AssetsRequestStatusCode::ResourceLoadFailed);
        return;
    }
    LoadResourceFromFile(request, *absolute);
}

void AssetsService::DownloadAndLoad(const std::shared_ptr<AssetRequest>& request, const std::string& url,
                                    const std::string& savePath, std::uint32_t version, AssetsResourceVariant* variant) {
    // Shared by configured and temporary loads; a null variant marks a temporary one. The version
    // is passed to the download together with the save path.
    request->SetState(AssetRequestState::Downloading);
    auto download = AssetFileDownloadRequest::Create(url, savePath, version, Timeout());
    request->FileDownloadRequest = download;
    // A configured variant lives in the node, which the callbacks keep.
    std::shared_ptr<AssetsConfigNode> node = variant ? configNode_ : nullptr;
    auto clear = [node, variant, request] {
        // For a temporary load the node is null, so the test stops before the null variant is
        // dereferenced and clear does nothing.
        if (node && variant->DownloadRequest == request) variant->DownloadRequest.reset();
    };
    std::weak_ptr<AssetRequest> weak = request;
    download->StartDownload(
        [weak](float progress) {
            if (auto held = weak.lock()) held->SetProgress(progress);
        },
        [this, request, clear](const std::shared_ptr<IAssetFileDownloadRequest>& done) {
            // The request is cancelled: its end has been told already.
            if (request->IsDone()) {
                clear();
                return;
            }
            auto file = AssetCache::AbsolutePath(done->DownloadedFileLocation().value_or(""));
            if (!file) {
                // Cleared before Fail, so a listener that starts the resource again from its end
                // callback is not refused as already downloading.
                clear();
                Fail(*request, "The downloaded file is not inside the cache.", AssetsRequestStatusCode::ResourceLoadFailed);
                return;
            }
            // A texture is finished when this returns, while a bundle has only begun to open. The
            // variant is therefore free again while the bundle may still be loading.
            LoadResourceFromFile(request, *file);
            clear();
        },
        [request, clear](const std::shared_ptr<IAssetFileDownloadRequest>& done) {
            // Done even for a cancelled request; otherwise the variant would stay marked as busy
            // and later downloads of it would be refused.
            clear();
            if (request->IsDone()) return;
            Fail(*request, done->Error(), done->StatusCode());
        });
}

void AssetsService::LoadTemporaryResource(const std::shared_ptr<AssetRequest>& request, const std::string& url,
                                          std::uint32_t version) {
    // Without an up-to-date file, or when its path cannot be made absolute, the code falls through
    // to a new download, so a bad cache entry does not fail the request.
    const AssetCache::CachedFile cached = AssetCache::GetCachedFilePathForUrl(url, version);
    if (cached.upToDate && cached.path) {
        auto absolute = AssetCache::AbsolutePath(*cached.path);
        if (absolute) {
            Log::InfoFormat("Will load resource '{0}' from local cache under path '{1}'.", url, *cached.path);
            // Eviction removes the files used longest ago first, so a cache hit has to count as a
            // use; otherwise a file loaded every day would look as old as its download.
            AssetCache::TouchAccessTime(*cached.path);
            LoadResourceFromFile(request, *absolute);
            return;
        }
    }
    Log::InfoFormat("Will download resource '{0}' from remote server.", url);
    // There is no variant to record the request in, so loads of the same url are not checked
    // against each other here.
    DownloadAndLoad(request, url, AssetCache::TemporaryBaseName(url), version, nullptr);
}

// ---- 5. Loading a file ----------------------------------------------------------------------------

void AssetsService::LoadResourceFromFile(const std::shared_ptr<AssetRequest>& request, const fs::path& file) {
    // The state leaves Downloading before the file is opened, so CancelDownload and
    // CancelAllDownloads, which test for that state, no longer act on the request.
    request->SetState(AssetRequestState::Loading);
    if (auto texture = std::dynamic_pointer_cast<TextureRequest>(request)) {
        fs::path path = file;
        // After a download the texture is read from the destination the download reports, in place
        // of the path passed in. Bundles use the passed path.
        if (request->FileDownloadRequest) {
            if (auto destination = request->FileDownloadRequest->DestinationPath()) path = engine::PathFromUtf8(*destination);
        }
        LoadTextureFromFile(*texture, path);
        return;
    }
    if (auto bundle = std::dynamic_pointer_cast<BundleRequest>(request)) {
        LoadBundleFromFile(bundle, file);
        return;
    }
    // The state is reset before the throw, so the request does not stay in Loading with nobody
    // working on it.
    request->SetState(AssetRequestState::Idle);
    // Through this reference typeid yields the dynamic type, so the message names the actual
    // request class and not AssetRequest.
    const AssetRequest& kind = *request;
    Exceptions::Throw(ArgumentException(std::string("Unsupported AssetRequest type: ") + typeid(kind).name() + "."));
}

void AssetsService::LoadTextureFromFile(TextureRequest& request, const fs::path& file) {
    std::shared_ptr<engine::Texture2D> texture;
    // The read runs to its end inside this call, so the frame waits for it. The limit of 64 * 1024
    // * 1024 = 67,108,864 bytes bounds the memory that one file can claim.
    auto bytes = engine::Files::ReadBytes(file, kMaxTextureFileBytes);
    if (!bytes || bytes->empty()) {
        Log::WarningFormat("Resource \"{0}\" is read as null, please check if file exist.", engine::PathToUtf8(file));
    } else {
        const TextureLoadArgs& args = request.GetTextureLoadArgs();
        std::optional<engine::TextureFormat> format = engine::TextureFormatFromCode(args.Format);
        // An unknown format code and a format the platform lacks are treated alike: the image is
        // still loaded, as RGBA32, which takes more memory than a compressed format.
        if (!format || !engine::Texture2D::SupportsFormat(*format)) {
            Log::WarningFormat("Current platform does not support this format {0}. The texture will be decompressed.",
                               args.Format);
            format = engine::TextureFormat::RGBA32;
        }
        auto made = std::make_shared<engine::Texture2D>(4, 4, *format, args.MipCount != 1, args.Linear);
        // The texture is handed over only after decoding succeeded; otherwise it is dropped at the
        // end of this block and the null pointer leads to the failure below.
        auto decoded = made->LoadImage(*bytes);
        if (decoded) {
            texture = std::move(made);
        } else {
            Log::Warning(decoded.error());
        }
    }
    // An unreadable file, an empty file and a failed decode all end here with the same error and
    // status; the warning logged above tells which it was.
    if (!texture) {
        request.SetError("Requested texture cannot be loaded. Make sure it is encoded as jpg or png.");
        request.SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
        request.Finish(false);
        return;
    }
    request.SetLoadedTexture(std::move(texture));
    Log::InfoFormat("Loaded Texture from path {0}.", engine::PathToUtf8(file));
    request.SetStatusCode(AssetsRequestStatusCode::Success);
    request.Finish(true);
}

namespace {

// Ends a bundle load that the stop of the program cut short: nothing it opened stays loaded,
// and the request ends as closed by the client, so nobody takes it for a success.
void EndCutShort(AssetsService::BundleLoad& load) {
    // Both the routine and EndBundleLoadsForShutdown can get here for the same load. Whichever
    // comes second finds the request done and leaves it alone.
    if (load.request->IsDone()) return;
    load.opening->Abort();
    // The bundle may have finished opening although nobody has taken it yet. It is unloaded here
    // because the request is about to end without it and no one else would own it.
    if (auto opened = load.opening->assetBundle()) opened->Unload(true);
    load.request->SetProgress(0.0f);
    // Emptied before Finish, so listeners cannot pick up a bundle that has just been unloaded.
    load.request->SetBundle(nullptr);
    load.request->SetError("Loading the asset bundle was cut short because the program is shutting down.");
    load.request->SetStatusCode(AssetsRequestStatusCode::ClientClosedRequest);
    load.request->Finish(load.request->StatusCode() == AssetsRequestStatusCode::Success);
}

// The load is taken by value on purpose: the copy lives in the coroutine's frame and keeps the
// load alive between frames, while the service holds only a weak pointer.
engine::Routine OpenBundle(std::shared_ptr<AssetsService::BundleLoad> load) {
    while (true) {
        // The request can end between two frames, through a cancel or through the stop. It is
        // tested first in each round, so an ended request gets no further progress and no second
        // end.
        if (load->request->IsDone()) co_return;
        // Tested before the shutdown, so a bundle that is ready in the same frame is still
        // delivered as a normal result.
        if (load->opening->isDone()) {
            load->request->SetBundle(load->opening->assetBundle());
            // An operation that is done may still hold no bundle. The engine's own reason goes to
            // the log, and the request carries the general message.
            if (!load->request->Bundle()) {
                if (!load->opening->error().empty()) Log::Warning(load->opening->error());
                load->request->SetError("Requested asset bundle cannot be loaded. Make sure it has not been loaded already.");
                load->request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
            } else {
                load->request->SetStatusCode(AssetsRequestStatusCode::Success);
            }
            load->request->Finish(load->request->Bundle() != nullptr);
            co_return;
        }
        if (Core::IsShuttingDown()) {
            EndCutShort(*load);
            co_return;
        }
        // Progress is reported once per frame and only while the opening runs; then control
        // returns to the frame host until the next frame.
        load->request->SetProgress(load->opening->progress());
        co_await engine::NextFrame{};
    }
}

}  // namespace

void AssetsService::LoadBundleFromFile(const std::shared_ptr<BundleRequest>& request, const fs::path& file) {
    // Opening a bundle spans several frames and needs the host to resume the routine. Without one
    // the request would never end, so it fails at once.
    IComponentHostService* host = Core::ComponentHost();
    if (!host) {
        Fail(*request, "Requested asset bundle cannot be loaded without the frame host.",
             AssetsRequestStatusCode::ResourceLoadFailed);
        return;
    }
    auto load = std::make_shared<BundleLoad>();
    load->request = request;
    load->opening = engine::AssetBundle::LoadFromFileAsync(file);
    // Finished loads leave expired entries behind. Dropping them at each new load keeps the list
    // near the number of loads still running.
    std::erase_if(bundleLoads_, [](const std::weak_ptr<BundleLoad>& weak) { return weak.expired(); });
    bundleLoads_.push_back(load);
    // From here the routine's own copy keeps the load alive once this method's pointer is gone;
    // when the routine's frame is destroyed, the entry in bundleLoads_ expires.
    load->routine = host->StartRoutine(OpenBundle(load));
}

// ---- 6. Stop --------------------------------------------------------------------------------------

void AssetsService::EndBundleLoadsForShutdown() {
    // The list is taken out of the member before the loop. Ending a request runs its listeners,
    // and one that starts another bundle load would otherwise change the vector being walked.
    for (const auto& weak : std::exchange(bundleLoads_, {})) {
        auto load = weak.lock();
        if (!load) continue;
        // The request is ended before its routine is stopped, since a stopped routine could no
        // longer tell the listeners. The local pointer keeps the load alive when stopping the
        // routine releases its copy. The host may already be gone, in which case only the request
        // is ended.
        EndCutShort(*load);
        if (IComponentHostService* host = Core::ComponentHost()) host->StopRoutine(load->routine);
    }
}

void AssetsService::CancelAllDownloads() {
    // Without a node no variant can hold a request. Temporary loads are not reached here, as they
    // are not recorded in a variant, and bundles already opening are ended by
    // EndBundleLoadsForShutdown.
    if (!configNode_) return;
    for (AssetsResource& resource : configNode_->resources) {
        for (AssetsResourceVariant* variant : resource.VariantsInPlace()) {
            // The state is tested as in CancelDownload, but variants without a download are passed
            // over silently, because at stop that is the normal case and deserves no warning.
            if (variant->DownloadRequest && variant->DownloadRequest->State() == AssetRequestState::Downloading) {
                variant->DownloadRequest->CancelDownload();
            }
        }
    }
}

}  // namespace Mirelo::Assets
