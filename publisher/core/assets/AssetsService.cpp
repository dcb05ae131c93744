#include "publisher/core/assets/AssetsService.h"

// The asset download cache service.
//
// Sections:
//   1. IAssetsService (temporary resources)
//   3. Cache paths of configured resources
//   4. Start and stop (the clean-up of both cache folders)
// Section 2, configured resources and loading, is AssetsServiceResources.cpp.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <utility>

#include "engine/log/Masking.h"
#include "engine/net/HttpTransport.h"
#include "engine/resources/Files.h"
#include "engine/types/Types.h"
#include "publisher/core/assets/AssetCache.h"
#include "publisher/core/assets/AssetFileDownloadRequest.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/ServiceDeclarations.h"
#include "publisher/core/utilities/FileUtility.h"

ENGINE_REGISTER(Mirelo::Assets::IAssetsService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::Assets::AssetsService, Mirelo::CoreService, Mirelo::Assets::IAssetsService);

MIRELO_DECLARE_SERVICE(Mirelo::Assets::IAssetsService,
                       Mirelo::ServiceDeclaration()
                           .TypeKey("servicesFacade/servicesConfig/assetsServiceType", "Mirelo.Assets.AssetsService")
                           .FailCoreOnFailure());
MIRELO_DECLARE_SERVICE(Mirelo::Assets::AssetsService,
                       Mirelo::ServiceDeclaration().RequiredServices({"Mirelo::IComponentHostService"}));

namespace Mirelo::Assets {

namespace {

// Partial files older than this process are what an earlier run left when it was stopped in a
// download; younger ones may belong to a download of this process that is still running.
const std::filesystem::file_time_type processStart = std::filesystem::file_time_type::clock::now();

std::shared_ptr<Config> CurrentConfiguration() {
    // The core loads its configuration through ConfigTools, so the loaded one is the core's
    // while it runs; asking Core here would start it from inside a service's own start.
    if (auto config = ConfigTools::CurrentConfig()) return config;
    return ConfigTools::LoadConfig();
}

}  // namespace

// ---- 1. IAssetsService ---------------------------------------------------------------------------

void AssetsService::AddDefaultVariant(const std::string& variantIdentifier) {
    defaultVariants_.push_back(variantIdentifier);
}

int AssetsService::Timeout() const { return configNode_ ? configNode_->timeout : AssetsConfigNode{}.timeout; }

std::shared_ptr<IAssetFileDownloadRequest> AssetsService::DownloadTemporaryResource(const std::string& url,
                                                                                    std::uint32_t resourceVersion,
                                                                                    std::int64_t maxFileBytes,
                                                                                    ProgressCallback progressChangedTo,
                                                                                    RequestCallback succeeded,
                                                                                    RequestCallback failed) {
    if (url.empty()) {
        Log::ErrorFormat("Invalid url `{0}`.", url);
        if (progressChangedTo) progressChangedTo(1.0f);
        std::shared_ptr<IAssetFileDownloadRequest> request =
            std::make_shared<FailedProcessingAssetFileDownloadRequest>(url);
        if (failed) failed(request);
        return request;
    }

    const AssetCache::CachedFile cached = AssetCache::GetCachedFilePathForUrl(url, resourceVersion);
    if (cached.upToDate && cached.path) {
        if (progressChangedTo) progressChangedTo(1.0f);
        auto request = AssetFileDownloadRequest::Create(url, *cached.path, resourceVersion, Timeout());
        request->CompleteFromCache();
        // Serving counts as a use, so the retention clean-up keeps the file even where the file
        // system does not record access times.
        AssetCache::TouchAccessTime(*cached.path);
        if (succeeded) succeeded(request);
        return request;
    }

    // The download always goes to the base name and takes its extension from the reply; a
    // copy stored earlier under another extension is replaced once the new file is in place.
    const AssetCache::LocatedFile located = AssetCache::GetTemporaryCachePathForUrl(url);
    const std::string basePath = AssetCache::TemporaryBaseName(url);
    std::optional<std::string> replaced;
    if (located.metadata && located.path != basePath) replaced = located.path;

    Log::InfoFormat("Downloading resource \"{0}\" from remote server...", engine::MaskUrl(url));
    auto request = AssetFileDownloadRequest::Create(url, basePath, resourceVersion, Timeout(), std::move(replaced),
                                                    maxFileBytes);
    // The new file makes room for itself before anybody hears of it. The budget is taken now:
    // the callback may come after the service has stopped.
    RequestCallback withEviction = [budget = temporaryCacheBudgetBytes_, succeeded = std::move(succeeded)](
                                       const std::shared_ptr<IAssetFileDownloadRequest>& done) {
        EvictTemporaryResources(budget, done ? done->DownloadedFileLocation().value_or("") : std::string());
        if (succeeded) succeeded(done);
    };
    request->StartDownload(std::move(progressChangedTo), std::move(withEviction), std::move(failed));
    return request;
}

bool AssetsService::IsTemporaryResourceUpToDate(const std::string& url, std::uint32_t resourceVersion) {
    return AssetCache::GetCachedFilePathForUrl(url, resourceVersion).upToDate;
}

void AssetsService::DeleteTemporaryResource(const std::string& url) {
    AssetCache::DeleteFile(AssetCache::GetTemporaryCachePathForUrl(url).path, true);
}

std::optional<std::string> AssetsService::GetCachedTemporaryResourcePath(const std::string& url) {
    const AssetCache::LocatedFile located = AssetCache::GetTemporaryCachePathForUrl(url);
    if (!located.metadata) return std::nullopt;
    auto absolute = AssetCache::AbsolutePath(located.path);
    if (!absolute) return std::nullopt;
    return engine::PathToUtf8(*absolute);
}

// ---- 3. Cache paths of configured resources ------------------------------------------------------

engine::Result<std::string> AssetsService::GetVariantCachePath(const AssetsResource& resource,
                                                               const AssetsResourceVariant& variant) {
    auto refuse = [](const std::string& identifier) {
        return engine::Result<std::string>::Fail("The asset identifier \"" + identifier +
                                                 "\" is not a plain name and cannot name a cache path.");
    };
    if (!FileUtility::IsPlainName(resource.identifier) || resource.identifier == "..") return refuse(resource.identifier);
    std::string path = std::string(AssetCache::ConfiguredResourcesFolder) + "/" + resource.identifier;
    if (!variant.identifier.empty()) {
        if (!FileUtility::IsPlainName(variant.identifier) || variant.identifier == "..") {
            return refuse(variant.identifier);
        }
        path += "/" + variant.identifier;
    }
    return path;
}

// ---- 4. Start and stop ---------------------------------------------------------------------------

void AssetsService::OnInitialize() {
    if (auto config = CurrentConfiguration()) {
        configNode_ = config->GetConfigNode<AssetsConfigNode>(AssetsConfigNode::ConfigKey);
    }
    if (!configNode_) configNode_ = std::make_shared<AssetsConfigNode>();
    defaultVariants_.clear();
    CleanConfiguredResources();
    RemovePartialDownloads();
    CleanTemporaryResources();
    EvictTemporaryResources(temporaryCacheBudgetBytes_, {});
}

void AssetsService::OnDeinitialize() {
    defaultVariants_.clear();
    CancelAllDownloads();
    // A bundle still opening ends now, as failed; temporary downloads belong to their callers
    // and finish on their own.
    EndBundleLoadsForShutdown();
    configNode_.reset();
}

void AssetsService::CleanConfiguredResources() {
    auto listed = AssetCache::GetFilesInDirectory(AssetCache::ConfiguredResourcesFolder);
    if (!listed) {
        Log::Warning("The configured resources in the cache could not be listed and were not cleaned up.");
        return;
    }
    std::set<std::string> configured;
    for (const AssetsResource& resource : configNode_->resources) {
        for (const AssetsResourceVariant& variant : resource.GetVariants()) {
            auto path = GetVariantCachePath(resource, variant);
            if (!path) {
                Log::Error(path.error());
                continue;
            }
            configured.insert(path.value());
            // A copy under the earlier layout stays until a load or download moves it.
            if (auto earlier = GetEarlierLayoutPath(variant); earlier && !earlier->empty()) {
                configured.insert(earlier.value());
            }
        }
    }
    for (const AssetCache::ListedFile& file : *listed) {
        // A cached file is compared by its base name (without the extension its content type
        // gave it), so that a configured resource stored as ".png" survives the start.
        if (configured.contains(file.basePath)) continue;
        Log::InfoFormat("Removed undefined assets resource from the cache: {0}", file.path);
        AssetCache::DeleteFile(file.path, true);
    }
}

void AssetsService::CleanTemporaryResources() {
    auto listed = AssetCache::GetFilesInDirectory(AssetCache::TemporaryResourcesFolder);
    if (!listed) {
        Log::Warning("The temporary resources in the cache could not be listed and were not cleaned up.");
        return;
    }
    const auto now = std::chrono::system_clock::now();
    const auto retention = std::chrono::seconds(configNode_->RetentionSeconds());
    for (const AssetCache::ListedFile& file : *listed) {
        // A file whose metadata outlived it is judged by the metadata's own time.
        auto lastUse = AssetCache::LastUseTime(file.path);
        if (!lastUse) lastUse = AssetCache::LastUseTime(file.basePath + std::string(AssetCache::MetaExtension));
        if (!lastUse || now - *lastUse <= retention) continue;
        Log::InfoFormat("Removed unused assets temporary file from the cache: {0}", file.path);
        AssetCache::DeleteFile(file.path, false);
    }
}

}  // namespace Mirelo::Assets

namespace Mirelo::Assets {

void AssetsService::RemovePartialDownloads() {
    auto folder = AssetCache::AbsolutePath(AssetCache::TemporaryResourcesFolder);
    std::error_code error;
    if (!folder || !std::filesystem::is_directory(*folder, error)) return;
    std::filesystem::recursive_directory_iterator it(*folder, std::filesystem::directory_options::none, error);
    std::vector<std::filesystem::path> partial;
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        if (it->is_symlink(ignored) || !it->is_regular_file(ignored)) continue;
        if (!engine::HttpTransport::IsPartialDownloadName(engine::PathToUtf8(it->path().filename()))) continue;
        const auto written = it->last_write_time(ignored);
        if (!ignored && written < processStart) partial.push_back(it->path());
    }
    for (const auto& path : partial) {
        std::error_code removed;
        std::filesystem::remove(path, removed);
        if (removed) {
            Log::WarningFormat("Could not remove the partial download {0}: {1}", engine::PathToUtf8(path),
                               removed.message());
        } else {
            Log::InfoFormat("Removed a partial download from the cache: {0}", engine::PathToUtf8(path.filename()));
        }
    }
}

void AssetsService::EvictTemporaryResources(std::int64_t budgetBytes, const std::string& keptPath) {
    auto listed = AssetCache::GetFilesInDirectory(AssetCache::TemporaryResourcesFolder);
    if (!listed) return;
    struct Entry {
        std::string path;
        std::chrono::system_clock::time_point lastUse;
        std::int64_t bytes = 0;
    };
    auto sizeOf = [](const std::string& relative) -> std::int64_t {
        auto absolute = AssetCache::AbsolutePath(relative);
        std::error_code error;
        if (!absolute || !std::filesystem::is_regular_file(*absolute, error)) return 0;
        const auto size = std::filesystem::file_size(*absolute, error);
        return error ? 0 : static_cast<std::int64_t>(size);
    };
    std::vector<Entry> entries;
    std::int64_t total = 0;
    for (const AssetCache::ListedFile& file : *listed) {
        Entry entry{file.path, {}, sizeOf(file.path) + sizeOf(file.basePath + std::string(AssetCache::MetaExtension))};
        entry.lastUse = AssetCache::LastUseTime(file.path).value_or(std::chrono::system_clock::time_point{});
        total += entry.bytes;
        if (file.path != keptPath) entries.push_back(std::move(entry));
    }
    if (total <= budgetBytes) return;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    for (const Entry& entry : entries) {
        if (total <= budgetBytes) break;
        Log::InfoFormat("Removed assets temporary file to keep the cache within {0} bytes: {1}", budgetBytes,
                        entry.path);
        AssetCache::DeleteFile(entry.path, false);
        total -= entry.bytes;
    }
}

}  // namespace Mirelo::Assets
