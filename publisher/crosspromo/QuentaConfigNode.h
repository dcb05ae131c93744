#pragma once
// The ad-server connector's settings (node "CrossPromo.Quenta") and the wire records of its two
// requests, the queue query and the display event. Wire records are written and read by the
// publisher's JSON serializer under the names given in their field lists.
//
// Sections:
//   1. QuentaConfigNode (and the address rules)
//   2. Queue query: QueuePayload, QueueResponse and its elements
//   3. Display event: PayloadBase, EventPayload
//   4. Signature records (defined for the source contract, never sent)

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "publisher/core/config/ConfigNode.h"
#include "publisher/core/json/JsonSerializer.h"
#include "publisher/core/metadata/ApplicationMetadataService.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

// ---- 1. QuentaConfigNode -----------------------------------------------------------------------

class QuentaConfigNode : public ConfigNode, public IVersionedConfigNode {
public:
    static constexpr const char* ConfigKey = "CrossPromo.Quenta";
    static constexpr const char* DefaultServiceUrl = "https://quenta-dev.vandrel.com/";
    static constexpr const char* RetiredServiceUrl = "http://quenta-dev.vandrel.com/";
    static constexpr const char* DefaultBannerHtmlContainer = "https://content.vandrel.com/test/banner.html";
    static constexpr const char* DefaultEditorIdfa = "11111111-2222-3333-4444-555555555555";
    static constexpr const char* ZeroIdfa = "00000000-0000-0000-0000-000000000000";

    std::string key = ConfigKey;
    std::string serviceUrl = DefaultServiceUrl;
    // This field is no longer used. Use value from Application Metadata instead.
    std::string appStoreId;
    bool useDifferentAppIdInEditor = false;
    std::string applicationIdentifier;
    std::string editorIdfa = DefaultEditorIdfa;
    std::string bannerHtmlContainer = DefaultBannerHtmlContainer;
    bool queryForBanners = true;
    bool queryForEmbeddedSquare = true;
    bool queryForInterstitials = true;
    bool queryForRewarded = true;

    std::string Key() const override { return key; }
    bool UpgradeVersion() override;

    template <class V>
    void Fields(V& v) {
        v("Key", key);
        v("serviceUrl", serviceUrl);
        v("appStoreId", appStoreId);
        v("useDifferentAppIdInEditor", useDifferentAppIdInEditor);
        v("applicationIdentifier", applicationIdentifier);
        v("editorIdfa", editorIdfa);
        v("bannerHtmlContainer", bannerHtmlContainer);
        v("queryForBanners", queryForBanners);
        v("queryForEmbeddedSquare", queryForEmbeddedSquare);
        v("queryForInterstitials", queryForInterstitials);
        v("queryForRewarded", queryForRewarded);
    }

    // The node of the running core's configuration (the defaults without one), brought up to date, with the host's
    // ad-server address applied (a copy: the configuration's own node stays as it is).
    static std::shared_ptr<QuentaConfigNode> Read();

    // The host's ad-server base address (the development server of this machine); it replaces
    // the scheme, host and port of both the service address and the banner host page. Empty
    // clears it.
    static void SetServerAddressOverride(std::string baseUrl);
    static std::string ServerAddressOverride();

    // Requests carry the advertising identifier, so they go only to https addresses; plain
    // http is accepted for this machine's loopback addresses alone (local servers).
    static bool IsAllowedServiceUrl(const std::string& url);
    // IsAllowedServiceUrl, logging a refusal as "Refusing to <refusedAction> <url>" when it is not.
    static bool CheckServiceUrl(const std::string& url, const std::string& refusedAction);
    // The base address with its path replaced by `path` ("api/queue"); empty when the base is
    // not an absolute address.
    static std::string WithPath(const std::string& baseUrl, const std::string& path);
};

// ---- 2. Queue query ------------------------------------------------------------------------------

struct QueuePayload {
    std::string idfa;
    std::optional<std::string> idfv;
    std::string appId;
    std::string regionCode;
    std::string deviceLanguage;
    std::vector<std::string> adUnits;

    template <class V>
    void Fields(V& v) {
        v("idfa", idfa);
        v("idfv", idfv);
        v("appId", appId, Alias("app_id"));
        v("regionCode", regionCode, Alias("device_region"));
        v("deviceLanguage", deviceLanguage, Alias("device_language"));
        v("adUnits", adUnits, Alias("ad_units"));
    }
};

struct BannerAssetCollection {
    std::string standardBannerUrl;
    std::string ipadBannerUrl;
    template <class V>
    void Fields(V& v) {
        v("standardBannerUrl", standardBannerUrl, Alias("standard"));
        v("ipadBannerUrl", ipadBannerUrl, Alias("ipad"));
    }
};

struct VideoAssetCollection {
    std::string htmlUrl;
    std::string videoUrl;
    template <class V>
    void Fields(V& v) {
        v("htmlUrl", htmlUrl, Alias("html"));
        v("videoUrl", videoUrl, Alias("video"));
    }
};
using InterstitialAssetCollection = VideoAssetCollection;
using RewardedAssetCollection = VideoAssetCollection;

struct EmbeddedSquareAssetCollection {
    std::string videoUrl;
    template <class V>
    void Fields(V& v) {
        v("videoUrl", videoUrl, Alias("video"));
    }
};

template <class Assets>
struct QueueResponseElement {
    std::string appId;
    std::string appStoreProductPageId;
    std::string alternativeClickUrl;
    std::string appName;
    std::string clickUrl;
    std::string impressionUrl;
    std::string mediaType;
    std::optional<Assets> assets;

    template <class V>
    void Fields(V& v) {
        v("appId", appId, Alias("app_id"));
        v("appStoreProductPageId", appStoreProductPageId, Alias("app_store_product_page_id"));
        v("alternativeClickUrl", alternativeClickUrl, Alias("alternative_click_url"));
        v("appName", appName, Alias("app_name"));
        v("clickUrl", clickUrl, Alias("click_url"));
        v("impressionUrl", impressionUrl, Alias("impression_url"));
        v("mediaType", mediaType, Alias("app_type"));
        v("assets", assets);
    }
};
using BannerQueueResponseElement = QueueResponseElement<BannerAssetCollection>;
using InterstitialQueueResponseElement = QueueResponseElement<InterstitialAssetCollection>;
using RewardedQueueResponseElement = QueueResponseElement<RewardedAssetCollection>;
using EmbeddedSquareQueueResponseElement = QueueResponseElement<EmbeddedSquareAssetCollection>;

struct QueueAdUnits {
    std::optional<std::vector<BannerQueueResponseElement>> banners;
    std::optional<std::vector<InterstitialQueueResponseElement>> interstitials;
    std::optional<std::vector<RewardedQueueResponseElement>> rewarded;
    std::optional<std::vector<EmbeddedSquareQueueResponseElement>> embeddedSquares;

    template <class V>
    void Fields(V& v) {
        v("banners", banners, Alias("banner"));
        v("interstitials", interstitials, Alias("interstitial"));
        v("rewarded", rewarded);
        v("embeddedSquares", embeddedSquares, Alias("video"));
    }
};

struct QueueResponse {
    std::string appId;
    std::optional<QueueAdUnits> queueAdUnits;

    template <class V>
    void Fields(V& v) {
        v("appId", appId, Alias("app"));
        v("queueAdUnits", queueAdUnits, Alias("ad_units"));
    }
};

// ---- 3. Display event ----------------------------------------------------------------------------

struct PayloadBase {
    std::string idfa;
    std::optional<std::string> idfv;
    std::string appId;

    template <class V>
    void Fields(V& v) {
        v("idfa", idfa, Alias("tracking_idfa"));
        v("idfv", idfv, Alias("tracking_idfv"));
        v("appId", appId, Alias("app_id"));
    }
};

struct EventPayload : PayloadBase {
    std::string eventType = "display";
    std::string adUnitType;
    std::string promotedAppName;
    std::string promotedAppId;
    std::string promotedAppType;
    std::string clickTrackingUrl;
    std::string assetUrl;

    template <class V>
    void Fields(V& v) {
        v("eventType", eventType, Alias("event_type"));
        v("adUnitType", adUnitType, Alias("placement_name"));
        v("promotedAppName", promotedAppName, Alias("promoted_app_name"));
        v("promotedAppId", promotedAppId, Alias("promoted_app_id"));
        v("promotedAppType", promotedAppType, Alias("promoted_app_type"));
        v("clickTrackingUrl", clickTrackingUrl, Alias("url"));
        v("assetUrl", assetUrl, Alias("asset"));
        PayloadBase::Fields(v);
    }
};

// ---- 4. Signature records --------------------------------------------------------------------------

struct SignRequest {
    std::string promotedAppId;
    std::string promotingAppId;
    std::string adUnit;
    std::string apiVersion = "2.1";
    std::uint16_t fidelityType = 0;

    template <class V>
    void Fields(V& v) {
        v("promotedAppId", promotedAppId, Alias("promoted_app_id"));
        v("promotingAppId", promotingAppId, Alias("source_app_id"));
        v("adUnit", adUnit, Alias("ad_unit"));
        v("apiVersion", apiVersion, Alias("api_version"));
        v("fidelityType", fidelityType, Alias("fidelity_type"));
    }
};

class SignResponse : public IAdSignature {
public:
    std::string promotedAppId;
    std::string promotingAppId;
    std::string nonce;
    std::string signature;
    std::uint16_t campaignId = 0;
    std::int64_t timestamp = 0;

    std::string Signature() const override { return signature; }
    std::string Nonce() const override { return nonce; }
    std::int64_t Timestamp() const override { return timestamp; }
    std::uint16_t CampaignId() const override { return campaignId; }
    std::string PromotedAppId() const override { return promotedAppId; }
    std::string PromotingAppId() const override { return promotingAppId; }

    template <class V>
    void Fields(V& v) {
        v("promotedAppId", promotedAppId, Alias("promoted_app"));
        v("promotingAppId", promotingAppId, Alias("source_app"));
        v("nonce", nonce);
        v("signature", signature);
        v("campaignId", campaignId, Alias("campaign_id"));
        v("timestamp", timestamp);
    }
};

}  // namespace Mirelo::CrossPromo
