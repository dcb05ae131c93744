/*
 * Makes the record of one creative, keeps its local file state and turns it into the description
 * of a shown ad. A record starts from a waterfall entry with no local paths; the setters fill
 * these in later, and the two readiness checks compare them with the remote addresses. When an ad
 * is shown, its fixed fields are copied out together with the placement, so the description no
 * longer depends on the record. The lock covers the two paths and the failure flag, nothing else.
 */
#include "publisher/crosspromo/AdData.h"

namespace Mirelo::CrossPromo {

// Returns a copy because a reference would be read after the lock is released.
std::string AdData::localContentAssetUrl() const {
    std::lock_guard lock(pathMutex_);
    return localContentAssetUrl_;
}

std::string AdData::localHostAssetUrl() const {
    std::lock_guard lock(pathMutex_);
    return localHostAssetUrl_;
}

void AdData::SetLocalContentAssetUrl(std::string path) {
    std::lock_guard lock(pathMutex_);
    localContentAssetUrl_ = std::move(path);
}

void AdData::SetLocalHostAssetUrl(std::string path) {
    std::lock_guard lock(pathMutex_);
    localHostAssetUrl_ = std::move(path);
}

// One flag stands for both files, and no method clears it again.
void AdData::MarkDownloadFailed() {
    std::lock_guard lock(pathMutex_);
    downloadFailed_ = true;
}

bool AdData::DownloadFailed() const {
    std::lock_guard lock(pathMutex_);
    return downloadFailed_;
}

// An element without a content address has nothing to fetch and counts as ready. Otherwise a
// non-empty local path is the sign that the file is there, so storing an empty path leaves the
// element not ready.
bool AdData::ContentAssetReady() const {
    if (remoteContentAssetUrl.empty()) return true;
    std::lock_guard lock(pathMutex_);
    return !localContentAssetUrl_.empty();
}

bool AdData::HostAssetReady() const {
    if (remoteHostAssetUrl.empty()) return true;
    std::lock_guard lock(pathMutex_);
    return !localHostAssetUrl_.empty();
}

// The entry's targetPlacement is not carried over; the placement is passed in again when the ad is
// shown. The owner stays unset until AdQueue::Append.
std::shared_ptr<AdData> AdData::FromWaterfallEntry(const WaterfallEntry& entry) {
    auto data = std::make_shared<AdData>();
    data->internalIdentifier = entry.internalId;
    data->name = entry.displayName;
    data->remoteHostAssetUrl = entry.hostAssetUrl;
    // The entry is const, so operator[], which inserts missing keys, cannot be used here.
    data->remoteContentAssetUrl = entry.contentAssetsUrl.at("video");
    data->impressionUrls = entry.impressionUrls;
    data->clickUrls = entry.clickUrls;
    data->creationId = entry.creationId;
    data->mediaType = entry.mediaType;
    data->appStoreProductPageId = entry.appStoreProductPageId;
    data->alternativeClickUrl = entry.alternativeClickUrl;
    data->bundleId = entry.bundleId;
    data->vendorBundleId = entry.vendorBundleId;
    data->appStoreId = entry.appStoreId;
    data->useDefaultPage = entry.useDefaultPage;
    data->storeUrl = entry.storeUrl;
    data->webUrl = entry.webUrl;
    data->utmSource = entry.utmSource;
    return data;
}

// The click and impression marks, schemaUri and isInstalled keep their defaults, since the record
// has no such fields.
DisplayedAdInfo DisplayedAdInfo::FromAdData(const AdData& adData, const std::string& placement) {
    DisplayedAdInfo info;
    info.placementIdentifier = placement;
    info.creationId = adData.creationId;
    info.promotedAppId = adData.internalIdentifier;
    info.promotedAppName = adData.name;
    info.clickTrackingUrls = adData.clickUrls;
    info.impressionTrackingUrls = adData.impressionUrls;
    info.promotedMediaType = adData.mediaType;
    info.appStoreProductPageId = adData.appStoreProductPageId;
    info.alternativeClickUrl = adData.alternativeClickUrl;
    info.bundleId = adData.bundleId;
    info.vendorBundleId = adData.vendorBundleId;
    info.appStoreId = adData.appStoreId;
    info.useDefaultPage = adData.useDefaultPage;
    info.storeUrl = adData.storeUrl;
    info.webUrl = adData.webUrl;
    info.utmSource = adData.utmSource;
    return info;
}

namespace {

// Overload resolution picks the format from the field's type. The writer holds a reference, so the
// string must outlive it.
struct TextWriter {
    std::string& out;

    void operator()(std::string_view name, const std::string& value) {
        out.append(name).append(": ").append(value).append(", ");
    }
    // An absent value prints "(null)", while a present but empty one prints nothing after the
    // colon.
    void operator()(std::string_view name, const std::optional<std::string>& value) {
        (*this)(name, value ? *value : std::string("(null)"));
    }
    // The std::string wrapper is required: a bare const char* converts to bool more readily than
    // to std::string, so this overload would call itself without end.
    void operator()(std::string_view name, bool value) { (*this)(name, std::string(value ? "True" : "False")); }
    // An absent list differs from an empty one: the first gives "clickUrls: (null), ", the second
    // "clickUrls [ ], ".
    void operator()(std::string_view name, const UrlList& list) {
        if (!list) {
            (*this)(name, std::string("(null)"));
            return;
        }
        out.append(name).append(" [ ");
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (i > 0) out.append(", ");
            out.append((*list)[i]);
        }
        out.append("], ");
    }
};

}  // namespace

// Fields is not const and cannot be called from here, so a new field has to be added in both
// places. The text ends with the last field's ", ".
std::string DisplayedAdInfo::ToString() const {
    std::string out;
    TextWriter write{out};
    write("placementIdentifier", placementIdentifier);
    write("creationId", creationId);
    write("promotedAppId", promotedAppId);
    write("promotedAppName", promotedAppName);
    write("clickTrackingUrls", clickTrackingUrls);
    write("impressionTrackingUrls", impressionTrackingUrls);
    write("promotedMediaType", promotedMediaType);
    write("appStoreProductPageId", appStoreProductPageId);
    write("alternativeClickUrl", alternativeClickUrl);
    write("bundleId", bundleId);
    write("vendorBundleId", vendorBundleId);
    write("appStoreId", appStoreId);
    write("useDefaultPage", useDefaultPage);
    write("storeUrl", storeUrl);
    write("webUrl", webUrl);
    write("utmSource", utmSource);
    write("alreadyClicked", alreadyClicked);
    write("alreadyImpressed", alreadyImpressed);
    write("schemaUri", schemaUri);
    write("isInstalled", isInstalled);
    return out;
}

}  // namespace Mirelo::CrossPromo
