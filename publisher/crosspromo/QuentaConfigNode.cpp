/*
 * Settles which ad-server addresses the connector uses and which of them it may contact. Read
 * starts from the configured settings or the defaults, replaces a retired service address, then
 * lays the host's override over both addresses. The override is process-wide state behind one
 * mutex, and the address rules rest on SplitOrigin, which cuts an address into origin and
 * remainder.
 */
#include "publisher/crosspromo/QuentaConfigNode.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"

namespace Mirelo::CrossPromo {

namespace {

std::mutex& OverrideMutex() {
    static std::mutex mutex;
    return mutex;
}

// Touch the returned reference only with OverrideMutex held.
std::string& OverrideSlot() {
    static std::string value;
    return value;
}

struct Origin {
    std::string scheme;     // lower case
    std::string authority;  // as written
    std::string host;       // lower case, without port
    std::string rest;       // path, query and fragment
};

bool SplitOrigin(const std::string& url, Origin& origin) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0) return false;
    origin.scheme = url.substr(0, schemeEnd);
    std::transform(origin.scheme.begin(), origin.scheme.end(), origin.scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const auto authorityStart = schemeEnd + 3;
    const auto authorityEnd = url.find_first_of("/?#", authorityStart);
    origin.authority = url.substr(authorityStart, authorityEnd == std::string::npos ? std::string::npos
                                                                                     : authorityEnd - authorityStart);
    origin.rest = authorityEnd == std::string::npos ? std::string() : url.substr(authorityEnd);
    if (origin.authority.empty() || origin.authority.find('@') != std::string::npos) return false;
    std::string host = origin.authority;
    // An IPv6 literal holds colons of its own, so its host ends at the bracket: "[::1]:8080" gives
    // "[::1]".
    if (host[0] == '[') {
        host = host.substr(0, host.find(']') == std::string::npos ? host.size() : host.find(']') + 1);
    } else if (auto colon = host.find(':'); colon != std::string::npos) {
        host.resize(colon);
    }
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    origin.host = host;
    return !origin.host.empty();
}

// The override's origin in place of the address's own.
std::string Rebase(const std::string& url, const Origin& base) {
    Origin own;
    if (!SplitOrigin(url, own)) return url;
    return base.scheme + "://" + base.authority + (own.rest.empty() ? "/" : own.rest);
}

}  // namespace

bool QuentaConfigNode::UpgradeVersion() {
    // The match is exact, so the retired address without its final slash stays as configured.
    if (serviceUrl != RetiredServiceUrl) return false;
    serviceUrl = DefaultServiceUrl;
    return true;
}

void QuentaConfigNode::SetServerAddressOverride(std::string baseUrl) {
    std::lock_guard lock(OverrideMutex());
    OverrideSlot() = std::move(baseUrl);
}

std::string QuentaConfigNode::ServerAddressOverride() {
    std::lock_guard lock(OverrideMutex());
    return OverrideSlot();
}

std::shared_ptr<QuentaConfigNode> QuentaConfigNode::Read() {
    // Only a running (or starting) core's configuration: reading it must not be what loads it.
    auto config = Core::IsInitialized() || Core::IsInitializing() ? Core::Config() : nullptr;
    std::shared_ptr<QuentaConfigNode> configured =
        config ? config->GetDeserializedPropertyTree<QuentaConfigNode>(ConfigKey) : nullptr;
    auto node = configured ? std::make_shared<QuentaConfigNode>(*configured) : std::make_shared<QuentaConfigNode>();
    node->UpgradeVersion();
    Origin base;
    const std::string override = ServerAddressOverride();
    if (!override.empty() && SplitOrigin(override, base)) {
        node->serviceUrl = base.scheme + "://" + base.authority + "/";
        node->bannerHtmlContainer = Rebase(node->bannerHtmlContainer, base);
    }
    return node;
}

bool QuentaConfigNode::IsAllowedServiceUrl(const std::string& url) {
    Origin origin;
    if (!SplitOrigin(url, origin)) return false;
    if (origin.scheme == "https") return true;
    return origin.scheme == "http" &&
           (origin.host == "127.0.0.1" || origin.host == "localhost" || origin.host == "[::1]");
}

bool QuentaConfigNode::CheckServiceUrl(const std::string& url, const std::string& refusedAction) {
    if (IsAllowedServiceUrl(url)) return true;
    Log::ErrorFormat(
        "[quenta] Refusing to {0} {1}: the ad server must be reached over https (plain http only on this machine's "
        "loopback address).",
        refusedAction, url);
    return false;
}

std::string QuentaConfigNode::WithPath(const std::string& baseUrl, const std::string& path) {
    Origin origin;
    if (!SplitOrigin(baseUrl, origin)) return {};
    return origin.scheme + "://" + origin.authority + "/" + path;
}

}  // namespace Mirelo::CrossPromo
