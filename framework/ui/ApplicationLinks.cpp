/*
 * Keeps one process-wide provider of page addresses, asks it afresh on each Fetch, and tests
 * whether an address has the form the game opens.
 */
#include "framework/ui/ApplicationLinks.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "engine/core/Guard.h"

namespace {

ApplicationLinks::Provider& CurrentProvider() {
    static ApplicationLinks::Provider provider;
    return provider;
}

}  // namespace

void ApplicationLinks::SetProvider(Provider provider) { CurrentProvider() = std::move(provider); }

std::optional<ApplicationLinks::Addresses> ApplicationLinks::Fetch() {
    // Runs on a copy, so a provider that calls SetProvider does not replace the function being
    // executed.
    Provider provider = CurrentProvider();
    if (!provider) return std::nullopt;
    std::optional<Addresses> addresses;
    // A provider that throws counts as a service that is not there.
    (void)engine::Guard("ApplicationLinks.Fetch", [&] { addresses = provider(); });
    return addresses;
}

bool ApplicationLinks::IsSafeToOpen(const std::string& url) {
    static constexpr std::string_view scheme = "https://";
    // The bare scheme, 8 characters long, is refused too.
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    // A host must follow: "https:///x" and "https://?x" name none.
    const char first = url[scheme.size()];
    if (first == '/' || first == '?' || first == '#' || first == '@' || first == ':') return false;
    for (char c : url) {
        // Without the cast, bytes above 0x7f would be negative where char is signed and be refused
        // as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f || c == '\\') return false;
    }
    return true;
}
