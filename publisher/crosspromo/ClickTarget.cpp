/*
 * Turns one ad click into tracking requests and then, when those opened nothing, a fallback page.
 * ExecuteClick raises the static Click event and starts a coroutine that owns its copies of the
 * client and the ad record. That coroutine awaits the tracking addresses one after another and
 * falls back to the web page, the installed app or the store when no redirect was opened. Links
 * from the ad or a tracking server are split by SplitUrl and checked by IsOpenableLink before they
 * reach the browser; links built by AndroidStore go to the Java store opener instead.
 */
#include "publisher/crosspromo/ClickTarget.h"

#include <algorithm>
#include <cctype>

#include "engine/device/JavaBridge.h"
#include "engine/device/Browser.h"
#include "publisher/core/json/Json.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/utilities/Errors.h"

namespace Mirelo::CrossPromo {

engine::SyncEvent<const DisplayedAdInfo&> ClickTarget::Click;

namespace {

// Scheme and host are held in lower case, so callers compare them with plain ==. The host comes
// without user name or port.
struct UrlParts {
    std::string scheme;
    std::string host;
    std::string query;  // with its "?"
};

// The lambda takes unsigned char because std::tolower is undefined for negative char values, which
// non-ASCII bytes can be.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// An absolute address's scheme, host and query; the scheme is empty when there is none.
UrlParts SplitUrl(const std::string& url) {
    UrlParts parts;
    const auto colon = url.find(':');
    // A colon at position 0 is turned away here, which also guarantees that scheme[0] exists
    // below.
    if (colon == std::string::npos || colon == 0) return parts;
    const std::string scheme = url.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }) ||
        !std::isalpha(static_cast<unsigned char>(scheme[0]))) {
        return parts;
    }
    parts.scheme = Lower(scheme);
    std::string rest = url.substr(colon + 1);
    // The fragment goes first, so a "?" behind the "#" is not taken for a query.
    if (auto hash = rest.find('#'); hash != std::string::npos) rest.resize(hash);
    // The query is cut off before the host is read; otherwise a slash or "@" inside it could shift
    // where the host seems to begin or end.
    if (auto question = rest.find('?'); question != std::string::npos) {
        parts.query = rest.substr(question);
        rest.resize(question);
    }
    if (rest.rfind("//", 0) == 0) {
        // The host part runs from index 2 to the next slash, or to the end when there is none. For
        // "//Play.Google.com:443/store" the slash is at 21, so 19 characters are taken.
        std::string authority = rest.substr(2, rest.find('/', 2) == std::string::npos ? std::string::npos
                                                                                       : rest.find('/', 2) - 2);
        // User information must go before the port is cut: "name:pw@shop:443" becomes "shop:443"
        // and then "shop", while cutting at the first colon straight away would leave "name".
        if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
        // A bracketed IPv6 host has colons of its own, so it is kept whole, port included.
        if (!authority.empty() && authority[0] != '[') {
            if (auto port = authority.find(':'); port != std::string::npos) authority.resize(port);
        }
        parts.host = Lower(authority);
    }
    return parts;
}

// Covers failures to get an answer. Status codes play no part, so a 404 passes on to the redirect
// check; cancellation is handled separately by the caller.
bool IsHttpError(const engine::HttpResponse& response) {
    return response.error == engine::HttpErrorKind::ConnectionError || response.error == engine::HttpErrorKind::Timeout;
}

void OpenLink(const std::string& link) {
    if (!ClickTarget::IsOpenableLink(link)) {
        Log::WarningFormat("[CP] Refusing to open {0}: only https and market: links are opened.", link);
        return;
    }
    engine::Browser::OpenURL(link);
}

template <class... A>
void CallStore(std::string_view method, A&&... args) {
    engine::JavaClass store(AndroidStore::JavaClassName);
    try {
        store.CallStatic<void>(method, std::forward<A>(args)...);
    } catch (...) {
        // The Java class handle is released on the failing path too, and the rethrow lets
        // ExecuteClickAndroid log the error.
        store.Dispose();
        throw;
    }
    store.Dispose();
}

}  // namespace

// The host is required for https alone, so "market:details" passes while "https:" does not.
bool ClickTarget::IsOpenableLink(const std::string& url) {
    const UrlParts parts = SplitUrl(url);
    if (parts.scheme == "https") return !parts.host.empty();
    return parts.scheme == "market";
}

engine::HttpClientOptions ClickTarget::TrackingClientOptions() {
    engine::HttpClientOptions options;
    // The redirect answer itself is wanted: MakeRequestAndCheckForRedirect reads its status and
    // Location header, which following the redirect would hide.
    options.redirects = engine::RedirectPolicy::Refuse;
    options.connectTimeout = std::chrono::seconds(5);
    // The limit applies per request and the requests run in sequence, so when redirects are
    // wanted, three silent addresses can delay the fallback by about 30 seconds.
    options.totalTimeout = std::chrono::seconds(10);
    return options;
}

void ClickTarget::Initialize() { httpClient = engine::HttpClient(TrackingClientOptions()); }

engine::Task<bool> ClickTarget::ExecuteClick(AdUnit, DisplayedAdInfo adInfo) {
    // Listeners must be called before the move below, which may leave adInfo emptied.
    Click.Invoke(adInfo);
    return ExecuteClickAndroid(httpClient, std::move(adInfo));
}

// The parameters are values because the coroutine outlives the call that starts it. True means the
// fallback ran; false means either that a redirect was opened or that an exception was caught.
engine::Task<bool> ClickTarget::ExecuteClickAndroid(engine::HttpClient client, DisplayedAdInfo adInfo) {
    try {
        Log::InfoFormat("[CP] Opening store for {0}.", Json::SerializeToString(adInfo));
        const bool hasWebUrl = !adInfo.webUrl.empty();
        // With a web page or an installed app the destination is already settled, so tracking is
        // still called but its redirects are not opened.
        const bool openRedirects = !hasWebUrl && !adInfo.isInstalled;
        const bool storeOpened = co_await HandleClickTrackingUrlsAndroid(client, adInfo, openRedirects);
        if (storeOpened) co_return false;
        // The web page wins over the store address; isInstalled decides between app and store when
        // both are empty.
        const std::string address = hasWebUrl ? adInfo.webUrl : adInfo.storeUrl;
        if (address.empty()) {
            if (adInfo.isInstalled) {
                AndroidStore::OpenAppDirectly(adInfo.bundleId);
            } else {
                AndroidStore::OpenStore(adInfo.bundleId, adInfo.vendorBundleId, adInfo.utmSource);
            }
        } else {
            OpenLink(address);
        }
        co_return true;
    } catch (const std::exception& e) {
        Log::ErrorFormat("[CP] Exception {0}", std::string(e.what()));
    }
    co_return false;
}

// Returns true once a redirect has been opened. An empty address list gives false, while an absent
// one throws and ends the click in the caller's catch.
engine::Task<bool> ClickTarget::HandleClickTrackingUrlsAndroid(engine::HttpClient client, DisplayedAdInfo adInfo,
                                                               bool openRedirects) {
    bool storeOpened = false;
    if (!adInfo.clickTrackingUrls) throw ArgumentNullException("clickTrackingUrls");
    // The reference stays valid across co_await because adInfo lives in this coroutine's own
    // frame.
    for (const std::string& address : *adInfo.clickTrackingUrls) {
        std::string link;
        // A repeated click requests just the addresses containing the exact text "redirect=true",
        // since they may be needed to find the store page again.
        if (address.find(RedirectTrue) != std::string::npos || !adInfo.alreadyClicked) {
            link = co_await MakeRequestAndCheckForRedirect(client, address, openRedirects);
        }
        if (!openRedirects) co_return false;
        if (link.empty()) continue;
        // The first openable redirect wins. Later addresses have been requested by this point, so
        // their tracking still counts, but their links are dropped.
        if (storeOpened) {
            Log::InfoFormat("[CP] Multiple links redirecting to the store found, ignoring {0}", address);
            continue;
        }
        // A refused link leaves storeOpened false, so a later address can still supply the page.
        if (!IsOpenableLink(link)) {
            Log::WarningFormat("[CP] Refusing to open redirect {0}: only https and market: links are opened.", link);
            continue;
        }
        Log::InfoFormat("[CP] found redirect, opening {0}", link);
        engine::Browser::OpenURL(link);
        storeOpened = true;
    }
    co_return storeOpened;
}

// Returns the redirect target, or an empty string for a malformed address, a failed request or an
// answer that is no redirect, so one bad address does not stop the loop.
engine::Task<std::string> ClickTarget::MakeRequestAndCheckForRedirect(engine::HttpClient client,
                                                                     std::string trackingUrl, bool checkForRedirect) {
    Log::InfoFormat("[CP] Checking checkForRedirect={0} url={1}", std::string(checkForRedirect ? "True" : "False"),
                    trackingUrl);
    const UrlParts parts = SplitUrl(trackingUrl);
    if (parts.scheme.empty() || parts.host.empty()) {
        Log::InfoFormat("[CP] Exception while trying to execute click (malformed uri?) {0} {1}",
                        std::string("Invalid URI: The format of the URI could not be determined."), trackingUrl);
        co_return std::string();
    }
    const engine::HttpResponse response = co_await client.Get(trackingUrl);
    if (response.error == engine::HttpErrorKind::Cancelled) {
        Log::Warning("[CP] Request for redirect has been canceled.");
        co_return std::string();
    }
    if (IsHttpError(response)) {
        Log::InfoFormat("[CP] Exception while trying to execute click (malformed uri?) {0} {1}", response.errorMessage,
                        trackingUrl);
        co_return std::string();
    }
    if (!checkForRedirect || (response.status != 301 && response.status != 302)) {
        Log::InfoFormat("[CP] link was not redirect {0}", trackingUrl);
        co_return std::string();
    }
    Log::InfoFormat("[CP] link {0} was redirect", trackingUrl);
    // A redirect without a Location header gives an empty link, which the caller treats as no
    // redirect.
    std::string link = response.Header("Location").value_or(std::string());
    const UrlParts location = SplitUrl(link);
    if (!location.host.empty() && location.host.find(GooglePlayWebHost) != std::string::npos) {
        const std::string market = "market://details" + location.query;
        Log::InfoFormat("[CP] returning redirection link {0} from uri {1}", market, link);
        link = market;
    }
    co_return link;
}

std::string AndroidStore::GetStoreLink(const std::string& bundleId, const std::string& vendorBundleId,
                                       const std::string& utmSource) {
    const std::string suffix = utmSource.empty() ? std::string() : "&utm_source=" + utmSource;
    if (vendorBundleId == "com.amazon.venezia") {
        return std::string("https://") + AmazonWebHost + "/gp/mas/dl/android?p=" + bundleId + suffix;
    }
    if (vendorBundleId == "com.android.vending") {
        return std::string("https://") + ClickTarget::GooglePlayWebHost + "/store/apps/details?id=" + bundleId + suffix;
    }
    if (vendorBundleId == "com.sec.android.app.samsungapps") {
        return "samsungapps://ProductDetail/" + bundleId + suffix;
    }
    throw ArgumentException("Store no supported! Vendor bundle id: " + vendorBundleId + ".");
}

void AndroidStore::OpenStore(const DisplayedAdInfo& adInfo) {
    OpenStore(adInfo.bundleId, adInfo.vendorBundleId, adInfo.utmSource);
}

void AndroidStore::OpenStore(const std::string& bundleId, const std::string& vendorBundleId,
                             const std::string& utmSource) {
    Log::InfoFormat("[CP] Opening using store details {0}", bundleId);
    // Built before the Java call, so an unknown vendor throws while nothing has been opened.
    const std::string link = GetStoreLink(bundleId, vendorBundleId, utmSource);
    CallStore("Open", vendorBundleId, link);
}

// Needs the package name alone, so no vendor is looked up and GetStoreLink cannot throw here.
void AndroidStore::OpenAppDirectly(const std::string& bundleId) { CallStore("OpenAppDirectly", bundleId); }

}  // namespace Mirelo::CrossPromo
