#pragma once
// AssetsService: the asset download cache. A synchronous core service that needs the frame
// host; its start reads the node "CoreAssets" and cleans the cache (files of resources the
// configuration no longer names, temporary files unused for longer than the retention, partial
// files a stopped program left behind). The temporary files together stay within a budget:
// past it, the files used longest ago go first, at start and after every download.
//
// Sections:
//   1. IAssetsService
//   2. Cache paths of configured resources
//   3. Start and stop
//
// Cache layout under the persistent data folder: "AssetBundles" holds configured resources
// (by resource identifier, and by resource and variant identifier when the variant has one),
// "Temp" temporary resources named after their URL; every file has a ".meta" file beside its
// base name. Identifiers come from a remotely patchable configuration, so an identifier that
// is not one plain name is refused and never becomes a path.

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

    // The most bytes the temporary files may take together.
    static constexpr std::int64_t DefaultTemporaryCacheBudgetBytes = 256LL * 1024 * 1024;
    std::int64_t TemporaryCacheBudgetBytes() const { return temporaryCacheBudgetBytes_; }
    void SetTemporaryCacheBudgetBytes(std::int64_t bytes) { temporaryCacheBudgetBytes_ = bytes; }

    // Removes the temporary files used longest ago until the rest fit in `budgetBytes`; the
    // file at `keptPath` (a cache-relative path, may be empty) stays whatever its age.
    static void EvictTemporaryResources(std::int64_t budgetBytes, const std::string& keptPath);

    // ---- 2. Cache paths of configured resources

    // "AssetBundles/<resource>" or "AssetBundles/<resource>/<variant>"; an error for an
    // identifier that is empty, holds a separator or "..", or is absolute.
    static engine::Result<std::string> GetVariantCachePath(const AssetsResource& resource,
                                                           const AssetsResourceVariant& variant);

protected:
    // ---- 3. Start and stop

    void OnInitialize() override;
    void OnDeinitialize() override;

private:
    void CleanConfiguredResources();
    void CleanTemporaryResources();
    void RemovePartialDownloads();
    int Timeout() const;

    std::shared_ptr<AssetsConfigNode> configNode_;
    std::vector<std::string> defaultVariants_;
    std::int64_t temporaryCacheBudgetBytes_ = DefaultTemporaryCacheBudgetBytes;
};

}  // namespace Mirelo::Assets
