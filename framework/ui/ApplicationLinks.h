#pragma once
// ApplicationLinks: where the framework gets the addresses of the privacy-policy and
// terms-of-service pages. They belong to the publisher's application-metadata service, which
// lives in a layer above the framework: that layer installs a provider at its start, and
// until it does (or while the service is not running) there are no addresses.
//
// Main thread only.

#include <functional>
#include <optional>
#include <string>

class ApplicationLinks {
public:
    struct Addresses {
        std::string privacyPolicyUrl;
        std::string termsOfServiceUrl;
    };
    // Answers the current addresses, or nothing when the service behind them is not running.
    using Provider = std::function<std::optional<Addresses>()>;

    static void SetProvider(Provider provider);
    // The provider's answer; nothing without a provider.
    static std::optional<Addresses> Fetch();

    // True for an "https://" address (scheme in any letter case) with a host, without spaces
    // or control characters: the only kind the game opens in the browser, since the addresses
    // come from a remotely patched configuration.
    static bool IsSafeToOpen(const std::string& url);
};
