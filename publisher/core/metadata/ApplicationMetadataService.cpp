/*
 * Supplies the app's store identifier and its privacy and terms links. At start the service takes
 * the identifier from a replaceable source and the node from the loaded configuration; later calls
 * read these stored values. A link request looks for a localized entry in the device language and
 * otherwise uses the node's general link. The identifier source is shared by the whole process
 * behind a mutex, and it has to be set before the service starts to count for that start.
 */
#include "publisher/core/metadata/ApplicationMetadataService.h"

#include <mutex>
#include <utility>

#include "engine/net/HttpTypes.h"
#include "engine/types/Types.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/metadata/SystemLocaleProvider.h"
#include "publisher/core/services/ServiceDeclarations.h"

ENGINE_REGISTER(Mirelo::IApplicationMetadataService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::ApplicationMetadataService, Mirelo::CoreService, Mirelo::IApplicationMetadataService);

MIRELO_DECLARE_SERVICE(Mirelo::IApplicationMetadataService, Mirelo::ServiceDeclaration().IdentifyingType());
MIRELO_DECLARE_SERVICE(Mirelo::ApplicationMetadataService, Mirelo::ServiceDeclaration().RequiredServices({}));

namespace Mirelo {

namespace {

std::shared_ptr<Config> CurrentConfiguration() {
    // The core loads its configuration through ConfigTools, so the loaded one is the core's
    // while it runs; asking Core here would start it from inside a service's own start.
    if (auto config = ConfigTools::CurrentConfig()) return config;
    return ConfigTools::LoadConfig();
}

struct IdentifierSource {
    std::mutex mutex;
    std::function<std::string()> source;
};

IdentifierSource& Identifier() {
    static IdentifierSource identifier;
    return identifier;
}

std::string ReadApplicationIdentifier() {
    std::function<std::string()> source;
    {
        std::lock_guard lock(Identifier().mutex);
        // The source is copied under the lock and called after its release: a source that itself
        // calls SetApplicationIdentifierSource would otherwise lock the same mutex twice.
        source = Identifier().source;
    }
    return source ? source() : std::string(ApplicationMetadataService::DefaultApplicationIdentifier);
}

std::string LowerAscii(std::string text) {
    for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

}  // namespace

bool ApplicationMetadataConfigNode::UpgradeVersion() {
    // Only an exact match with the retired address is replaced, so a custom endpoint stays as
    // configured and a second call returns false.
    if (advertisingAttributionReportEndpoint != RetiredAttributionReportEndpoint) return false;
    advertisingAttributionReportEndpoint = DefaultAttributionReportEndpoint;
    return true;
}

void ApplicationMetadataService::SetApplicationIdentifierSource(std::function<std::string()> source) {
    std::lock_guard lock(Identifier().mutex);
    Identifier().source = std::move(source);
}

void ApplicationMetadataService::OnInitialize() {
    applicationIdentifier_ = ReadApplicationIdentifier();
    if (auto config = CurrentConfiguration()) {
        configNode_ = config->GetConfigNode<ApplicationMetadataConfigNode>(ApplicationMetadataConfigNode::ConfigKey);
    }
    // Without a configuration or a node in it, a default node stands in, with empty links and no
    // localized entries.
    if (!configNode_) configNode_ = std::make_shared<ApplicationMetadataConfigNode>();
}

// The returned pointer refers into configNode_'s list, so it holds only while that node and its
// list stay unchanged. When a language is listed twice, the first entry wins.
const LocalizedPrivacyPolicyUrls* ApplicationMetadataService::LocalizedEntry() const {
    if (!configNode_ || configNode_->localizedUrls.empty()) return nullptr;
    // Read on each call, so a culture set after the service's start still changes the links.
    const std::string language = LowerAscii(SystemLocaleProvider::GetCultureInfo().TwoLetterISOLanguageName);
    for (const LocalizedPrivacyPolicyUrls& entry : configNode_->localizedUrls) {
        if (engine::EqualsIgnoreCase(entry.isoLanguageCode, language)) return &entry;
    }
    return nullptr;
}

std::string ApplicationMetadataService::GetPrivacyPolicyUrl(bool shouldGetMobileView) const {
    std::string url;
    if (const LocalizedPrivacyPolicyUrls* entry = LocalizedEntry()) {
        url = entry->privacyPolicyUrl;
    } else if (configNode_) {
        url = configNode_->privacyPolicyUrl;
    }
    return shouldGetMobileView ? url + MobileViewUrlSuffix : url;
}

std::string ApplicationMetadataService::GetTermsOfServiceUrl(bool shouldGetMobileView) const {
    std::string url;
    if (const LocalizedPrivacyPolicyUrls* entry = LocalizedEntry()) {
        url = entry->termsOfServiceUrl;
    } else if (configNode_) {
        url = configNode_->termsOfServiceUrl;
    }
    return shouldGetMobileView ? url + MobileViewUrlSuffix : url;
}

}  // namespace Mirelo
