#pragma once
// Application metadata: who the app is (its store identifier) and where its privacy policy and
// terms of service live, chosen by the device language when the configuration has localized
// links.
//
// Sections:
//   1. The node "core_applicationMetadata" (and the versioned-node contract)
//   2. IApplicationMetadataService
//   3. ApplicationMetadataService
//
// The links come from a remotely patchable configuration: callers that open them check the
// address themselves (the game's link screen opens https addresses only).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "publisher/core/config/ConfigNode.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {

// ---- 1. Configuration ----------------------------------------------------------------------------

// A node that can bring an older form of itself up to date.
class IVersionedConfigNode {
public:
    virtual ~IVersionedConfigNode() = default;
    // True when it changed the node.
    virtual bool UpgradeVersion() = 0;
};

struct LocalizedPrivacyPolicyUrls {
    std::string isoLanguageCode;  // ISO 639-1
    std::string privacyPolicyUrl;
    std::string termsOfServiceUrl;

    template <class V>
    void Fields(V& v) {
        v("isoLanguageCode", isoLanguageCode);
        v("privacyPolicyUrl", privacyPolicyUrl);
        v("termsOfServiceUrl", termsOfServiceUrl);
    }
};

class ApplicationMetadataConfigNode : public ConfigNode, public IVersionedConfigNode {
public:
    static constexpr const char* ConfigKey = "core_applicationMetadata";
    static constexpr const char* DefaultAssetName = "Application Metadata Config Node";
    // The publisher's attribution postback endpoint, and the one it replaced.
    static constexpr const char* DefaultAttributionReportEndpoint = "https://attribution.vandrel.com/postback";
    static constexpr const char* RetiredAttributionReportEndpoint = "https://attribution.mirelo.com/postback";

    int companyIndex = 0;
    std::string termsOfServiceUrl;
    std::string privacyPolicyUrl;
    std::vector<LocalizedPrivacyPolicyUrls> localizedUrls;
    std::string advertisingAttributionReportEndpoint = DefaultAttributionReportEndpoint;
    std::string appStoreId;

    std::string Key() const override { return ConfigKey; }
    bool UpgradeVersion() override;

    template <class V>
    void Fields(V& v) {
        v("companyIndex", companyIndex);
        v("termsOfServiceUrl", termsOfServiceUrl);
        v("privacyPolicyUrl", privacyPolicyUrl);
        v("localizedUrls", localizedUrls);
        v("advertisingAttributionReportEndpoint", advertisingAttributionReportEndpoint);
        v("appStoreId", appStoreId);
    }
};

// ---- 2. IApplicationMetadataService --------------------------------------------------------------

class IApplicationMetadataService : public virtual ICoreService {
public:
    // The app's package name, taken at start.
    virtual std::string StoreApplicationIdentifier() const = 0;
    virtual std::string GetPrivacyPolicyUrl() const { return GetPrivacyPolicyUrl(false); }
    // With the mobile view the link gets "?layout=mobile".
    virtual std::string GetPrivacyPolicyUrl(bool shouldGetMobileView) const = 0;
    virtual std::string GetTermsOfServiceUrl() const { return GetTermsOfServiceUrl(false); }
    virtual std::string GetTermsOfServiceUrl(bool shouldGetMobileView) const = 0;
};

// ---- 3. ApplicationMetadataService ---------------------------------------------------------------

class ApplicationMetadataService : public CoreService, public IApplicationMetadataService {
public:
    static constexpr const char* MobileViewUrlSuffix = "?layout=mobile";
    // The package name this build ships under, while the engine reports none of its own.
    static constexpr const char* DefaultApplicationIdentifier = "com.vandrel.holeio";

    // Where the application identifier comes from (tests, other hosts); an empty source
    // restores the default.
    static void SetApplicationIdentifierSource(std::function<std::string()> source);

    using IApplicationMetadataService::GetPrivacyPolicyUrl;
    using IApplicationMetadataService::GetTermsOfServiceUrl;

    std::string StoreApplicationIdentifier() const override { return applicationIdentifier_; }
    std::string GetPrivacyPolicyUrl(bool shouldGetMobileView) const override;
    std::string GetTermsOfServiceUrl(bool shouldGetMobileView) const override;

    const std::shared_ptr<ApplicationMetadataConfigNode>& configNode() const { return configNode_; }

protected:
    void OnInitialize() override;
    void OnDeinitialize() override {}

private:
    // The entry for the device language; none when no entry matches or there are none.
    const LocalizedPrivacyPolicyUrls* LocalizedEntry() const;

    std::shared_ptr<ApplicationMetadataConfigNode> configNode_;
    std::string applicationIdentifier_;
};

}  // namespace Mirelo
