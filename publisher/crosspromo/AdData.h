#pragma once
// The records that carry one creative through the system:
//   WaterfallEntry   from the waterfall source to the controllers
//   AdData           one element of a placement queue, shared with the prefetcher
//   DisplayedAdInfo  the description of a shown ad that impressions and clicks work from

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Mirelo::CrossPromo {

class AdQueue;

using UrlList = std::optional<std::vector<std::string>>;

struct WaterfallEntry {
    std::string internalId;
    std::string targetPlacement;
    std::string hostAssetUrl;
    std::map<std::string, std::string> contentAssetsUrl;
    std::string displayName;
    std::string creationId;
    std::string mediaType;
    std::string appStoreProductPageId;
    std::string appStoreId;
    std::string alternativeClickUrl;
    std::string bundleId;
    std::string vendorBundleId;
    bool useDefaultPage = false;
    std::string storeUrl;
    std::string webUrl;
    std::string utmSource;
    UrlList impressionUrls;
    UrlList clickUrls;
};

// The local paths are written by the prefetcher's completions (on any thread) and read by the
// queues, so they sit behind their own small lock; everything else is fixed once the element
// is made.
class AdData {
public:
    std::string internalIdentifier;
    std::string name;
    std::string remoteHostAssetUrl;
    std::string remoteContentAssetUrl;
    UrlList impressionUrls;
    UrlList clickUrls;
    std::string creationId;
    std::string mediaType;
    std::string appStoreProductPageId;
    std::string alternativeClickUrl;
    std::string bundleId;
    std::string vendorBundleId;
    std::string appStoreId;
    bool useDefaultPage = false;
    std::string storeUrl;
    std::string webUrl;
    std::string utmSource;

    // The queue the element belongs to: told when one of its files cannot be had.
    std::weak_ptr<AdQueue> owner;

    std::string localContentAssetUrl() const;
    std::string localHostAssetUrl() const;
    void SetLocalContentAssetUrl(std::string path);
    void SetLocalHostAssetUrl(std::string path);

    // A file whose download failed: the element can never be shown in this run.
    void MarkDownloadFailed();
    bool DownloadFailed() const;

    bool ContentAssetReady() const;
    bool HostAssetReady() const;

    // Fails (std::out_of_range) for an entry without the content key "video".
    static std::shared_ptr<AdData> FromWaterfallEntry(const WaterfallEntry& entry);

private:
    mutable std::mutex pathMutex_;
    std::string localContentAssetUrl_;
    std::string localHostAssetUrl_;
    bool downloadFailed_ = false;
};

struct DisplayedAdInfo {
    std::string placementIdentifier;
    std::string creationId;
    std::string promotedAppId;
    std::string promotedAppName;
    UrlList clickTrackingUrls;
    UrlList impressionTrackingUrls;
    std::string promotedMediaType;
    std::string appStoreProductPageId;
    std::string alternativeClickUrl;
    std::string bundleId;
    std::string vendorBundleId;
    std::string appStoreId;
    bool useDefaultPage = false;
    std::string storeUrl;
    std::string webUrl;
    std::string utmSource;
    bool alreadyClicked = false;
    bool alreadyImpressed = false;
    std::optional<std::string> schemaUri;
    bool isInstalled = false;

    static DisplayedAdInfo FromAdData(const AdData& adData, const std::string& placement);

    // Every field in declaration order: "name: value, " for single values, "name [ a, b], "
    // for address lists, "(null)" for an absent value.
    std::string ToString() const;

    template <class V>
    void Fields(V& v) {
        v("placementIdentifier", placementIdentifier);
        v("creationId", creationId);
        v("promotedAppId", promotedAppId);
        v("promotedAppName", promotedAppName);
        v("clickTrackingUrls", clickTrackingUrls);
        v("impressionTrackingUrls", impressionTrackingUrls);
        v("promotedMediaType", promotedMediaType);
        v("appStoreProductPageId", appStoreProductPageId);
        v("alternativeClickUrl", alternativeClickUrl);
        v("bundleId", bundleId);
        v("vendorBundleId", vendorBundleId);
        v("appStoreId", appStoreId);
        v("useDefaultPage", useDefaultPage);
        v("storeUrl", storeUrl);
        v("webUrl", webUrl);
        v("utmSource", utmSource);
        v("alreadyClicked", alreadyClicked);
        v("alreadyImpressed", alreadyImpressed);
        v("schemaUri", schemaUri);
        v("isInstalled", isInstalled);
    }
};

}  // namespace Mirelo::CrossPromo
