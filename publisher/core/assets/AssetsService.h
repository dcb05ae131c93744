#pragma once
// AssetsService: the asset download cache. A synchronous core service that needs the frame
// host; its start reads the node "CoreAssets" and cleans the cache (files of resources the
// configuration no longer names, temporary files unused for longer than the retention, partial
// files a stopped program left behind). The temporary files together stay within a budget:
// past it, the files used longest ago go first, at start and after every download.
//
// Sections:
//   1. IAssetsService: temporary resources (AssetsService.cpp)
//   2. IAssetsService: configured resources and loading (AssetsServiceResources.cpp)
//   3. Cache paths of configured resources
//   4. Start and stop
//
// Cache layout under the persistent data folder: "AssetBundles" holds configured resources
// (by resource identifier, and by resource and variant identifier when the variant has one),
// "Temp" temporary resources named after their URL; every file has a ".meta" file beside its
// base name. Identifiers come from a remotely patchable configuration, so an identifier that
// is not one plain name is refused and never becomes a path; so are the variant's two paths
// (the earlier cache layout, under "AssetBundles", and the shipped copy, under the
// streaming-assets folder) when they would leave their folder. A refused path ends its request
// as failed, with an error that names it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "publisher/core/assets/IAssetsService.h"

namespace Mirelo::Assets {

class AssetsService : public CoreService, public IAssetsService {
public:
    AssetsService() = default;
    AssetsService(const AssetsService&) = delete;
    AssetsService& operator=(const AssetsService&) = delete;

    // ---- 1. IAssetsService

    void AddDefaultVariant(const std::string& variantIdentifier) override;
    const std::vector<std::string>& GetDefaultVariants() const override { return defaultVariants_; }

    using IAssetsService::DownloadTemporaryResource;
    std::shared_ptr<IAssetFileDownloadRequest> DownloadTemporaryResource(const std::string& url,
                                                                         std::uint32_t resourceVersion,
                                                                         std::int64_t maxFileBytes,
                                                                         ProgressCallback progressChangedTo,
                                                                         RequestCallback succeeded,
                                                                         RequestCallback failed) override;
    bool IsTemporaryResourceUpToDate(const std::string& url, std::uint32_t resourceVersion) override;
    void DeleteTemporaryResource(const std::string& url) override;
    std::optional<std::string> GetCachedTemporaryResourcePath(const std::string& url) override;

    const std::shared_ptr<AssetsConfigNode>& configNode() const { return configNode_; }

    // ---- 2. Configured resources and loading

    using IAssetsService::CancelDownload;
    using IAssetsService::DeleteCachedResource;
    using IAssetsService::DownloadResource;
    using IAssetsService::GetCachedResourcePath;
    using IAssetsService::GetCurrentDownloadRequest;
    using IAssetsService::IsResourceUpToDate;
    using IAssetsService::LoadBundle;
    using IAssetsService::LoadTemporaryBundle;
    using IAssetsService::LoadTemporaryTexture;
    using IAssetsService::LoadTexture;

    std::shared_ptr<IAssetRequest> GetCurrentDownloadRequest(const ResourceKey& key) override;
    void CancelDownload(const ResourceKey& key) override;
    bool IsResourceUpToDate(const ResourceKey& key) override;
    void DeleteCachedResource(const ResourceKey& key) override;
    std::string GetCachedResourcePath(const ResourceKey& key) override;
    void DownloadResource(const ResourceKey& key, ProgressCallback progressChangedTo, RequestCallback succeeded,
                          RequestCallback failed) override;
    std::shared_ptr<ITextureRequest> LoadTexture(const ResourceKey& key, TextureCallback ended,
                                                 TextureCallback progressUpdated) override;
    std::shared_ptr<IBundleRequest> LoadBundle(const ResourceKey& key, BundleCallback ended,
                                               BundleCallback progressUpdated) override;
    std::shared_ptr<ITextureRequest> LoadTemporaryTexture(const std::string& url, std::uint32_t version,
                                                          const TextureLoadArgs& args, TextureCallback ended,
                                                          TextureCallback progressUpdated) override;
    std::shared_ptr<IBundleRequest> LoadTemporaryBundle(const std::string& url, std::uint32_t version,
                                                        BundleCallback ended, BundleCallback progressUpdated) override;

    // base without trailing "/", one "/", relative without leading "/"; ArgumentException
    // "Server url cannot be empty." for an empty base.
    static std::string CombineUri(std::string_view base, std::string_view relative);

    // Cancels the running download of every variant of every configured resource (at stop).
    void CancelAllDownloads();

    // A bundle being opened (the routine's and the stop's shared view of it).
    struct BundleLoad;

    // The most bytes the temporary files may take together.
    static constexpr std::int64_t DefaultTemporaryCacheBudgetBytes = 256LL * 1024 * 1024;
    std::int64_t TemporaryCacheBudgetBytes() const { return temporaryCacheBudgetBytes_; }
    void SetTemporaryCacheBudgetBytes(std::int64_t bytes) { temporaryCacheBudgetBytes_ = bytes; }

    // Removes the temporary files used longest ago until the rest fit in `budgetBytes`; the
    // file at `keptPath` (a cache-relative path, may be empty) stays whatever its age.
    static void EvictTemporaryResources(std::int64_t budgetBytes, const std::string& keptPath);

    // ---- 3. Cache paths of configured resources

    // "AssetBundles/<resource>" or "AssetBundles/<resource>/<variant>"; an error for an
    // identifier that is empty, holds a separator or "..", or is absolute.
    static engine::Result<std::string> GetVariantCachePath(const AssetsResource& resource,
                                                           const AssetsResourceVariant& variant);

protected:
    // Where a variant's copy under the earlier cache layout lives: "AssetBundles" and the
    // server path (its leading "/" cut, as in the address); empty without a server path; an
    // error for a path that would leave the folder.
    static engine::Result<std::string> GetEarlierLayoutPath(const AssetsResourceVariant& variant);
    // The absolute path of the variant's shipped copy; an error for a path that would leave
    // the streaming-assets folder.
    static engine::Result<std::filesystem::path> GetStreamingAssetsFilePath(const AssetsResourceVariant& variant);

    // ---- 4. Start and stop

    void OnInitialize() override;
    void OnDeinitialize() override;

private:
    struct Located {
        AssetsResource* resource = nullptr;
        AssetsResourceVariant* variant = nullptr;
    };
    // The resource and the chosen or named variant; ArgumentException for unknown ones.
    Located Find(const ResourceKey& key);
    const AssetsServerConfig& ServerFor(const AssetsResourceVariant& variant) const;
    bool IsShippedCopyUpToDate(const AssetsResourceVariant& variant) const;
    bool IsVariantUpToDate(const AssetsResource& resource, const AssetsResourceVariant& variant) const;
    void LoadResource(const std::shared_ptr<AssetRequest>& request, const Located& located);
    void DownloadAndLoad(const std::shared_ptr<AssetRequest>& request, const std::string& url,
                         const std::string& savePath, std::uint32_t version, AssetsResourceVariant* variant);
    void LoadTemporaryResource(const std::shared_ptr<AssetRequest>& request, const std::string& url,
                               std::uint32_t version);
    void LoadResourceFromFile(const std::shared_ptr<AssetRequest>& request, const std::filesystem::path& file);
    void LoadTextureFromFile(TextureRequest& request, const std::filesystem::path& file);
    void LoadBundleFromFile(const std::shared_ptr<BundleRequest>& request, const std::filesystem::path& file);
    void EndBundleLoadsForShutdown();

    void CleanConfiguredResources();
    void CleanTemporaryResources();
    void RemovePartialDownloads();
    int Timeout() const;

    std::shared_ptr<AssetsConfigNode> configNode_;
    std::vector<std::string> defaultVariants_;
    std::int64_t temporaryCacheBudgetBytes_ = DefaultTemporaryCacheBudgetBytes;
    // Bundle loads whose opening routine is still running.
    std::vector<std::weak_ptr<BundleLoad>> bundleLoads_;
};

}  // namespace Mirelo::Assets
