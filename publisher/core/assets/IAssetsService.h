#pragma once
// IAssetsService: the asset download cache as other services see it (Core::GetService). It
// downloads remote files into the persistent data folder, remembers the version and content
// type of each, and hands out local paths. All operations and callbacks belong to the main
// thread; every callback may be empty.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "publisher/core/assets/AssetsTypes.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo::Assets {

class IAssetsService : public virtual ICoreService {
public:
    static constexpr std::int64_t DefaultMaxTemporaryResourceBytes = 512LL * 1024 * 1024;

    using ProgressCallback = IAssetFileDownloadRequest::ProgressCallback;
    using RequestCallback = IAssetFileDownloadRequest::RequestCallback;

    // Variant identifiers preferred when a configured resource has several variants.
    virtual void AddDefaultVariant(const std::string& variantIdentifier) = 0;
    virtual const std::vector<std::string>& GetDefaultVariants() const = 0;

    // Downloads the file of `url` into the temporary cache unless a copy of at least
    // `resourceVersion` is there; `succeeded` or `failed` is called exactly once with the
    // request, whose DestinationPath is the local file. The request is also returned, so that
    // the caller can cancel it.
    // The largest file is DefaultMaxTemporaryResourceBytes.
    std::shared_ptr<IAssetFileDownloadRequest> DownloadTemporaryResource(const std::string& url,
                                                                         std::uint32_t resourceVersion,
                                                                         ProgressCallback progressChangedTo,
                                                                         RequestCallback succeeded,
                                                                         RequestCallback failed) {
        return DownloadTemporaryResource(url, resourceVersion, DefaultMaxTemporaryResourceBytes,
                                         std::move(progressChangedTo), std::move(succeeded), std::move(failed));
    }
    // The same with the largest file the download may write: a download that grows past
    // `maxFileBytes` fails as a save failure and leaves nothing in the cache, so a server cannot
    // fill the data folder through one address.
    virtual std::shared_ptr<IAssetFileDownloadRequest> DownloadTemporaryResource(
        const std::string& url, std::uint32_t resourceVersion, std::int64_t maxFileBytes,
        ProgressCallback progressChangedTo, RequestCallback succeeded, RequestCallback failed) = 0;
    virtual bool IsTemporaryResourceUpToDate(const std::string& url, std::uint32_t resourceVersion) = 0;
    virtual void DeleteTemporaryResource(const std::string& url) = 0;
    // The absolute path of the cached file when metadata for the URL exists (the file itself is
    // not checked); none otherwise.
    virtual std::optional<std::string> GetCachedTemporaryResourcePath(const std::string& url) = 0;
};

}  // namespace Mirelo::Assets
