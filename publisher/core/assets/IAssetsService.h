#pragma once
// IAssetsService: the asset download cache as other services see it (Core::GetService). It
// downloads remote files into the persistent data folder, remembers the version and content
// type of each, and hands out local paths; it loads cached and shipped files as textures and
// asset bundles. All operations and callbacks belong to the main thread; every callback may be
// empty.
//
// Sections:
//   1. Default variants
//   2. Configured resources (the "CoreAssets" node): state, cache, downloads
//   3. Loading textures and bundles
//   4. Temporary resources
//
// Configured resources are named by identifier, and a variant by its identifier; the forms
// without a variant take the chosen variant (the first of the resource's variants that is a
// default variant, or the default variant of a resource without variants). An unknown
// resource or variant, or an empty server address, raises ArgumentException to the caller.
// Each form of the operations below comes down to one virtual operation that takes a
// ResourceKey.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "publisher/core/assets/AssetRequests.h"
#include "publisher/core/assets/AssetsTypes.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo::Assets {

// A configured resource and, optionally, one of its variants by identifier.
struct ResourceKey {
    std::string resource;
    std::optional<std::string> variant;
};

class IAssetsService : public virtual ICoreService {
public:
    static constexpr std::int64_t DefaultMaxTemporaryResourceBytes = 512LL * 1024 * 1024;

    using ProgressCallback = IAssetFileDownloadRequest::ProgressCallback;
    using RequestCallback = IAssetFileDownloadRequest::RequestCallback;
    using TextureCallback = ITextureRequest::Callback;
    using BundleCallback = IBundleRequest::Callback;

    // ---- 1. Default variants

    // Variant identifiers preferred when a configured resource has several variants.
    virtual void AddDefaultVariant(const std::string& variantIdentifier) = 0;
    virtual const std::vector<std::string>& GetDefaultVariants() const = 0;

    // ---- 2. Configured resources

    virtual std::shared_ptr<IAssetRequest> GetCurrentDownloadRequest(const ResourceKey& key) = 0;
    std::shared_ptr<IAssetRequest> GetCurrentDownloadRequest(const std::string& resource) {
        return GetCurrentDownloadRequest(ResourceKey{resource, std::nullopt});
    }
    std::shared_ptr<IAssetRequest> GetCurrentDownloadRequest(const std::string& resource, const std::string& variant) {
        return GetCurrentDownloadRequest(ResourceKey{resource, variant});
    }
    bool IsDownloadingResource(const std::string& resource) { return GetCurrentDownloadRequest(resource) != nullptr; }
    bool IsDownloadingResource(const std::string& resource, const std::string& variant) {
        return GetCurrentDownloadRequest(resource, variant) != nullptr;
    }

    // A running download of the variant is cancelled; without one a warning is logged.
    virtual void CancelDownload(const ResourceKey& key) = 0;
    void CancelDownload(const std::string& resource) { CancelDownload(ResourceKey{resource, std::nullopt}); }
    void CancelDownload(const std::string& resource, const std::string& variant) {
        CancelDownload(ResourceKey{resource, variant});
    }

    // The shipped copy or the cached file holds at least the required version.
    virtual bool IsResourceUpToDate(const ResourceKey& key) = 0;
    bool IsResourceUpToDate(const std::string& resource) { return IsResourceUpToDate(ResourceKey{resource, std::nullopt}); }
    bool IsResourceUpToDate(const std::string& resource, const std::string& variant) {
        return IsResourceUpToDate(ResourceKey{resource, variant});
    }
    bool IsBundleUpToDate(const std::string& resource) { return IsResourceUpToDate(resource); }
    bool IsBundleUpToDate(const std::string& resource, const std::string& variant) {
        return IsResourceUpToDate(resource, variant);
    }

    // Deletes the variant's cached file with its metadata and the folders left empty.
    virtual void DeleteCachedResource(const ResourceKey& key) = 0;
    void DeleteCachedResource(const std::string& resource) { DeleteCachedResource(ResourceKey{resource, std::nullopt}); }
    void DeleteCachedResource(const std::string& resource, const std::string& variant) {
        DeleteCachedResource(ResourceKey{resource, variant});
    }
    void DeleteCachedBundle(const std::string& resource) { DeleteCachedResource(resource); }
    void DeleteCachedBundle(const std::string& resource, const std::string& variant) {
        DeleteCachedResource(resource, variant);
    }

    // The absolute path of the variant's cached file (whether or not it exists); empty when
    // the configuration names no path inside the cache.
    virtual std::string GetCachedResourcePath(const ResourceKey& key) = 0;
    std::string GetCachedResourcePath(const std::string& resource) {
        return GetCachedResourcePath(ResourceKey{resource, std::nullopt});
    }
    std::string GetCachedResourcePath(const std::string& resource, const std::string& variant) {
        return GetCachedResourcePath(ResourceKey{resource, variant});
    }

    // Downloads the variant into the cache only; exactly one of the two callbacks is called.
    virtual void DownloadResource(const ResourceKey& key, ProgressCallback progressChangedTo, RequestCallback succeeded,
                                  RequestCallback failed) = 0;
    void DownloadResource(const std::string& resource) {
        DownloadResource(ResourceKey{resource, std::nullopt}, nullptr, nullptr, nullptr);
    }
    void DownloadResource(const std::string& resource, const std::string& variant) {
        DownloadResource(ResourceKey{resource, variant}, nullptr, nullptr, nullptr);
    }
    void DownloadResource(const std::string& resource, ProgressCallback progressChangedTo, RequestCallback succeeded,
                          RequestCallback failed) {
        DownloadResource(ResourceKey{resource, std::nullopt}, std::move(progressChangedTo), std::move(succeeded),
                         std::move(failed));
    }
    void DownloadResource(const std::string& resource, const std::string& variant, ProgressCallback progressChangedTo,
                          RequestCallback succeeded, RequestCallback failed) {
        DownloadResource(ResourceKey{resource, variant}, std::move(progressChangedTo), std::move(succeeded),
                         std::move(failed));
    }
    void DownloadBundle(const std::string& resource) { DownloadResource(resource); }
    void DownloadBundle(const std::string& resource, const std::string& variant) { DownloadResource(resource, variant); }
    void DownloadBundle(const std::string& resource, ProgressCallback progressChangedTo, RequestCallback succeeded,
                        RequestCallback failed) {
        DownloadResource(resource, std::move(progressChangedTo), std::move(succeeded), std::move(failed));
    }
    void DownloadBundle(const std::string& resource, const std::string& variant, ProgressCallback progressChangedTo,
                        RequestCallback succeeded, RequestCallback failed) {
        DownloadResource(resource, variant, std::move(progressChangedTo), std::move(succeeded), std::move(failed));
    }

    // ---- 3. Loading textures and bundles

    // The new request comes back at once; `ended` and `progressUpdated` are subscribed before
    // any work starts, so they hear even a request that ends at once.
    virtual std::shared_ptr<ITextureRequest> LoadTexture(const ResourceKey& key, TextureCallback ended,
                                                         TextureCallback progressUpdated) = 0;
    std::shared_ptr<ITextureRequest> LoadTexture(const std::string& resource, TextureCallback ended = nullptr,
                                                 TextureCallback progressUpdated = nullptr) {
        return LoadTexture(ResourceKey{resource, std::nullopt}, std::move(ended), std::move(progressUpdated));
    }
    std::shared_ptr<ITextureRequest> LoadTexture(const std::string& resource, const std::string& variant,
                                                 TextureCallback ended = nullptr,
                                                 TextureCallback progressUpdated = nullptr) {
        return LoadTexture(ResourceKey{resource, variant}, std::move(ended), std::move(progressUpdated));
    }

    virtual std::shared_ptr<IBundleRequest> LoadBundle(const ResourceKey& key, BundleCallback ended,
                                                       BundleCallback progressUpdated) = 0;
    std::shared_ptr<IBundleRequest> LoadBundle(const std::string& resource, BundleCallback ended = nullptr,
                                               BundleCallback progressUpdated = nullptr) {
        return LoadBundle(ResourceKey{resource, std::nullopt}, std::move(ended), std::move(progressUpdated));
    }
    std::shared_ptr<IBundleRequest> LoadBundle(const std::string& resource, const std::string& variant,
                                               BundleCallback ended = nullptr, BundleCallback progressUpdated = nullptr) {
        return LoadBundle(ResourceKey{resource, variant}, std::move(ended), std::move(progressUpdated));
    }

    virtual std::shared_ptr<ITextureRequest> LoadTemporaryTexture(const std::string& url, std::uint32_t version,
                                                                  const TextureLoadArgs& args, TextureCallback ended,
                                                                  TextureCallback progressUpdated) = 0;
    std::shared_ptr<ITextureRequest> LoadTemporaryTexture(const std::string& url, std::uint32_t version) {
        return LoadTemporaryTexture(url, version, TextureLoadArgs{}, nullptr, nullptr);
    }
    std::shared_ptr<ITextureRequest> LoadTemporaryTexture(const std::string& url, std::uint32_t version, int format,
                                                          int mipCount, bool linear) {
        return LoadTemporaryTexture(url, version, TextureLoadArgs(format, mipCount, linear), nullptr, nullptr);
    }
    std::shared_ptr<ITextureRequest> LoadTemporaryTexture(const std::string& url, std::uint32_t version,
                                                          TextureCallback ended, TextureCallback progressUpdated) {
        return LoadTemporaryTexture(url, version, TextureLoadArgs{}, std::move(ended), std::move(progressUpdated));
    }
    std::shared_ptr<ITextureRequest> LoadTemporaryTexture(const std::string& url, std::uint32_t version, int format,
                                                          TextureCallback ended, TextureCallback progressUpdated) {
        return LoadTemporaryTexture(url, version, TextureLoadArgs(format), std::move(ended), std::move(progressUpdated));
    }
    std::shared_ptr<ITextureRequest> LoadTemporaryTexture(const std::string& url, std::uint32_t version, int format,
                                                          int mipCount, bool linear, TextureCallback ended,
                                                          TextureCallback progressUpdated) {
        return LoadTemporaryTexture(url, version, TextureLoadArgs(format, mipCount, linear), std::move(ended),
                                    std::move(progressUpdated));
    }

    virtual std::shared_ptr<IBundleRequest> LoadTemporaryBundle(const std::string& url, std::uint32_t version,
                                                                BundleCallback ended,
                                                                BundleCallback progressUpdated) = 0;
    std::shared_ptr<IBundleRequest> LoadTemporaryBundle(const std::string& url, std::uint32_t version) {
        return LoadTemporaryBundle(url, version, nullptr, nullptr);
    }

    // ---- 4. Temporary resources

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
