#pragma once
// AssetsService: the asset download cache. A synchronous core service that needs the frame
// host; its start reads the node "CoreAssets" and cleans the cache (files of resources the
// configuration no longer names, temporary files unused for longer than the retention).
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

    std::shared_ptr<IAssetFileDownloadRequest> DownloadTemporaryResource(const std::string& url,
                                                                         std::uint32_t resourceVersion,
                                                                         ProgressCallback progressChangedTo,
                                                                         RequestCallback succeeded,
                                                                         RequestCallback failed) override;
    bool IsTemporaryResourceUpToDate(const std::string& url, std::uint32_t resourceVersion) override;
    void DeleteTemporaryResource(const std::string& url) override;
    std::optional<std::string> GetCachedTemporaryResourcePath(const std::string& url) override;

    const std::shared_ptr<AssetsConfigNode>& configNode() const { return configNode_; }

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
    int Timeout() const;

    std::shared_ptr<AssetsConfigNode> configNode_;
    std::vector<std::string> defaultVariants_;
};

}  // namespace Mirelo::Assets
