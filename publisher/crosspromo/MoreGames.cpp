// The more-games unit.
//
// Sections:
//   1. Helpers, registration
//   2. MoreGames
//   3. Controller: start, data, ads
//   4. Controller: the native show
//   5. Controller: the view's events
#include "publisher/crosspromo/MoreGames.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <typeinfo>

#include "engine/core/Guid.h"
#include "engine/device/JavaBridge.h"
#include "publisher/core/assets/IAssetsService.h"
#include "publisher/core/json/Json.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/threading/ThreadUtility.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/crosspromo/AndroidCallbackHandler.h"
#include "publisher/crosspromo/BannerController.h"
#include "publisher/crosspromo/ClickTarget.h"
#include "publisher/crosspromo/CrossPromoService.h"

namespace Mirelo::CrossPromo {

// ---- 1. Helpers, registration -------------------------------------------------------------------

namespace {

// The way from the static event handler and MoreGames::Show to the running controller; both read
// it through Current.
std::atomic<MoreGamesController*> staticController{nullptr};

const bool registered = [] {
    CrossPromoService::RegisterAdType(typeid(MoreGames), AdUnit::MoreGames);
    return true;
}();

const std::string Preamble(MoreGamesController::LogPreamble);

// The unsigned char parameter matters: tolower is undefined for negative values, which plain char
// can hold for non-ASCII bytes.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The host of an http(s) address, lower-case, without port or brackets.
std::string HostOf(const std::string& url) {
    const auto start = url.find("://");
    if (start == std::string::npos) return {};
    // The authority runs from after "://" to the first slash, question mark or hash, or to the end
    // of the text if there is none.
    std::string authority = url.substr(start + 3, url.find_first_of("/?#", start + 3) - (start + 3));
    // Anything up to the last @ is user information and must not be taken for the host:
    // "user@host:80" becomes "host:80", and the port is cut below.
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    // A bracketed IPv6 host contains colons itself, so it is cut at the bracket instead: for
    // "[::1]:80" the closing bracket is at 4, and three characters from index 1 give "::1".
    if (!authority.empty() && authority[0] == '[') return Lower(authority.substr(1, authority.find(']') - 1));
    return Lower(authority.substr(0, authority.find(':')));
}

// localhost, [::1] and the numeric 127.x.y.z addresses (a name that only starts with "127." is
// not one).
bool IsLoopbackHost(const std::string& host) {
    // Expects the form HostOf returns, lower-case and without brackets, which is why the IPv6
    // address is compared bare.
    if (host == "localhost" || host == "::1") return true;
    return host.rfind("127.", 0) == 0 &&
           std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isdigit(c) || c == '.'; });
}

std::string ErrorType(const std::exception& e) { return typeid(e).name(); }

// The view's event data as a record; none, logged, when it is not JSON.
template <class T>
std::optional<T> ReadCallbackData(const std::string& data) {
    auto record = Json::TryDeserializeFromString<T>(data);
    if (record.ok()) return std::move(record).value();
    Log::ErrorFormat("{0} error deserializing callback data {1}", Preamble, data);
    return std::nullopt;
}

}  // namespace

// ---- 2. MoreGames --------------------------------------------------------------------------------

MoreGames::MoreGames() : uid_(engine::Guid::NewGuid().ToString()) { (void)registered; }

// The controller shows its own currentAd, not an ad passed from here. GetAdForPlacement hands out
// the same ad until it is destroyed, and a destroyed one throws before reaching the controller.
void MoreGames::Show() {
    if (isDestroyed_) throw InvalidOperationException(DestroyedMessage);
    if (MoreGamesController* controller = MoreGamesController::Current()) {
        controller->ShowMoreGames();
    } else {
        Log::ErrorFormat("{0} The controller is not running; the page is not shown.", Preamble);
    }
}

// ---- 3. Controller: start, data, ads ---------------------------------------------------------------

MoreGamesController::MoreGamesController(CrossPromoService* service) : service_(service) {}

// Lowering the flag tells download work still queued for the main thread not to touch this
// controller. The exchange then unpublishes it, unless another controller has taken the pointer
// over.
MoreGamesController::~MoreGamesController() {
    *alive_ = false;
    MoreGamesController* self = this;
    staticController.compare_exchange_strong(self, nullptr);
}

MoreGamesController* MoreGamesController::Current() { return staticController.load(); }

// The service given at construction wins over the running one. The result can be null, so callers
// check it.
CrossPromoService* MoreGamesController::Service() const {
    return service_ ? service_ : CrossPromoService::Running();
}

void MoreGamesController::Initialize() {
    staticController.store(this);
    clickTarget = std::make_shared<ClickTarget>();
    clickTarget->Initialize();
}

// Stops events and shows from finding this controller. The page path, the ad records and the
// current ad are left in place.
void MoreGamesController::Deinitialize() {
    MoreGamesController* self = this;
    staticController.compare_exchange_strong(self, nullptr);
}

// Matches the scheme without regard to case and replaces just those seven characters; port, path
// and query stay as given. Loopback hosts keep plain http, since a local server often has no
// certificate.
std::string MoreGamesController::UpgradeToHttps(const std::string& url) {
    if (Lower(url.substr(0, 7)) != "http://" || IsLoopbackHost(HostOf(url))) return url;
    return "https://" + url.substr(7);
}

// Replaces the page and the ad records and starts a download of the page. An empty address changes
// nothing, so earlier data stays in use. Without an assets service the page is simply shown from
// its address.
void MoreGamesController::SetMoreGamesData(const std::string& contentUrl,
                                           const std::map<std::string, DisplayedAdInfo>& newAdInfos) {
    if (contentUrl.empty()) {
        Log::ErrorFormat("{0} empty content url !", Preamble);
        return;
    }
    const std::string address = UpgradeToHttps(contentUrl);
    // Until the download ends the page is shown from its address, in the form it is fetched in.
    hostHtmlLocalPath = address;
    // A new map is made rather than the old one changed, because a click still being handled holds
    // the old map and finishes on it.
    adInfos = std::make_shared<AdInfoMap>(newAdInfos);
    // Each accepted call gets its own number, and download results carry it. If a download started
    // under number 5 ends after a call has moved the counter to 6, its result is dropped and
    // cannot overwrite the newer page.
    const std::uint64_t generation = ++dataGeneration_;

    Assets::IAssetsService* assets = Core::Assets();
    if (!assets) return;
    std::weak_ptr<bool> alive = alive_;
    // Moves work to the main thread and decides there whether it still applies. The alive flag is
    // tested before the generation, because reading dataGeneration_ on a destroyed controller
    // would be invalid.
    auto onMain = [this, alive, generation](std::function<void()> work) {
        ThreadUtility::ExecuteOnMainThread([this, alive, generation, work = std::move(work)] {
            auto living = alive.lock();
            if (living && *living && generation == dataGeneration_) work();
        });
    };
    assets->DownloadTemporaryResource(
        address, 1, nullptr,
        [this, onMain](const std::shared_ptr<Assets::IAssetFileDownloadRequest>& request) {
            // The request's values are copied before the hop to the main thread, so the queued
            // work does not depend on the request object. A missing path becomes an empty string,
            // which leaves the remote address in use.
            const std::string path = request->DestinationPath().value_or(std::string());
            onMain([this, path] {
                if (path.empty()) return;
                hostHtmlLocalPath = path;
                Log::InfoFormat("{0} successfully downloaded html {1}", Preamble, path);
            });
        },
        [onMain](const std::shared_ptr<Assets::IAssetFileDownloadRequest>& request) {
            // A failed download is just logged: hostHtmlLocalPath still holds the address, so the
            // page can be shown from there.
            const std::string url = request->FileUrl();
            const std::string error = request->Error();
            const std::int32_t status = request->StatusCode();
            onMain([url, error, status] {
                Log::ErrorFormat("{0} Could not download asset {1} with error {2} status code {3}", Preamble, url,
                                 error, status);
            });
        });
}

// The placement is ignored, as there is a single page for all of them. The ad is available as soon
// as SetMoreGamesData has stored an address, before the download ends.
std::shared_ptr<IAd> MoreGamesController::GetAdForPlacement(const std::string&) {
    if (hostHtmlLocalPath.empty()) {
        Log::InfoFormat(
            "{0} hostHtmlLocalPath is null, MoreGames is not available, this can happen if MoreGames  queue failed to "
            "download, or if MoreGames are disabled in the waterfall source (check if UseMoreGames is true)",
            Preamble);
        return nullptr;
    }
    // Repeated requests share one ad until it is marked destroyed, which matches the single page
    // the controller can display.
    if (currentAd && !currentAd->isDestroyed()) return currentAd;
    currentAd = std::make_shared<MoreGames>();
    return currentAd;
}

// Without a service or a filter the app counts as not installed. The product id is passed as both
// identifiers, so a filter can read either.
bool MoreGamesController::IsInstalled(const std::string& productId) const {
    CrossPromoService* service = Service();
    IAdFilter* filter = service ? service->AdFilter() : nullptr;
    if (!filter) return false;
    AdFilterArgs args;
    args.bundleId = productId;
    args.numericId = productId;
    return !filter->IsTargetAppNotInstalled(args);
}

// Joins the ids of installed apps in the map's key order: with "a" and "c" installed out of "a",
// "b" and "c" the result is "a, c". It is empty when none is installed.
std::string MoreGamesController::InstalledApps() const {
    std::string joined;
    for (const auto& [productId, info] : *adInfos) {
        if (!IsInstalled(productId)) continue;
        if (!joined.empty()) joined += ", ";
        joined += productId;
    }
    return joined;
}

// ---- 4. Controller: the native show -----------------------------------------------------------

void MoreGamesController::ShowMoreGames() {
    if (isDisplaying) {
        Log::WarningFormat(
            "{0} The More Games ad is already being displayed. Calling {1} method while it is displayed won't do "
            "anything.",
            Preamble, std::string("ShowMoreGames"));
        return;
    }
    if (!currentAd) {
        Log::ErrorFormat("{0} currentAd==null", Preamble);
        return;
    }
    if (hostHtmlLocalPath.empty()) {
        Log::ErrorFormat("{0} Asset not downloaded, aborting", Preamble);
        return;
    }
    // Set before the native call so that a second show is refused from here on. It is cleared when
    // the view reports hidden or a failed show, or when the call below throws.
    isDisplaying = true;
    // Installed state is gathered anew for every show, so apps installed since the last one are
    // included.
    const std::map<std::string, std::string> content{{WhitelistKey, InstalledApps()}};
    const std::string json = Json::SerializeToString(content);
    Log::InfoFormat("{0} Opening MoreGames, about to Call native, path={1}", Preamble, hostHtmlLocalPath);
    Log::InfoFormat("{0} Transfer content {1}", Preamble, json);

    // A local reference keeps the ad alive through the native calls and the handlers, even if
    // currentAd changes meanwhile.
    std::shared_ptr<MoreGames> ad = currentAd;
    engine::JavaClass view(JavaClassName);
    try {
        // The listener is in place before the view can report anything about the show.
        view.CallStatic<void>("SetAdEventListener", std::make_shared<AndroidCallbackHandler>(&HandleAdEvent));
        // The path is the downloaded file if the download has finished, otherwise the remote
        // address.
        view.CallStatic<void>("ShowMoreGames", ad->uid(), hostHtmlLocalPath, json);
    } catch (...) {
        view.Dispose();
        // The page is not on screen: a later show must be possible, and the ad's owner is told.
        isDisplaying = false;
        ad->isHiddenTemporarily_ = false;
        ad->ShowFailed.Invoke();
        // The caller of Show still gets the exception, after the ShowFailed handlers have run.
        throw;
    }
    ad->isHiddenTemporarily_ = false;
    view.Dispose();
}

// ---- 5. Controller: the view's events -----------------------------------------------------------

void MoreGamesController::HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
    if (!ThreadUtility::IsMainThread()) {
        // The handler posts itself again with its own copies of the strings. The controller is
        // looked up after the hop, so an event whose controller was deinitialized in between is
        // dropped.
        ThreadUtility::ExecuteOnMainThread([adId, eventId, data] { HandleAdEvent(adId, eventId, data); });
        return;
    }
    MoreGamesController* controller = Current();
    if (!controller) return;
    controller->Dispatch(adId, eventId, data);
}

void MoreGamesController::Dispatch(const std::string& adId, const std::string& eventId, const std::string& data) {
    Log::InfoFormat("{0} More Games callback eventId:{1} data:{2}  adId:{3} ", Preamble, eventId, data, adId);
    if (eventId == "click") {
        OnClick(data);
    } else if (eventId == "hidden") {
        OnHidden();
    } else if (eventId == "impression") {
        OnImpression(data);
    } else if (eventId == "shown") {
        // Text that does not parse is logged and treated as neither success nor failure.
        if (auto value = TryParseBooleanText(data)) {
            OnShown(*value);
        } else {
            Log::ErrorFormat("shown error parsing parameter {0}", data);
        }
    } else {
        Log::Error(Preamble + "Unrecognized More Games event " + eventId + " for ad with id " + adId +
                   " and data: " + data);
    }
}

void MoreGamesController::OnClick(const std::string& data) {
    Log::InfoFormat("{0} click {1} ", Preamble, data);
    auto click = ReadCallbackData<MoreGamesClickCallbackData>(data);
    if (!click) return;
    // The installed state is read now, and the click continues on its own with shared copies of
    // the target and the map. InvokeClick below does not wait for its outcome.
    engine::Forget(HandleClick(clickTarget, adInfos, IsInstalled(click->platformId), click->platformId),
                   "more games click");
    if (currentAd) currentAd->InvokeClick();
}

// Parameters are taken by value because they live in the task's frame across the wait; references
// could dangle by then. An id without a record is logged and nothing is opened.
engine::Task<void> MoreGamesController::HandleClick(std::shared_ptr<ClickTarget> target,
                                                    std::shared_ptr<AdInfoMap> infos, bool installed,
                                                    std::string productId) {
    auto found = infos->find(productId);
    if (found == infos->end()) {
        Log::ErrorFormat("{0} Could not find click target for {1}", Preamble, productId);
        co_return;
    }
    DisplayedAdInfo info = found->second;
    info.isInstalled = installed;
    Log::InfoFormat("{0} will await HandleClick {1}", Preamble, productId);
    try {
        if (!target) throw InvalidOperationException("The click target is not set.");
        const bool result = co_await target->ExecuteClick(AdUnit::MoreGames, info);
        // A false result leaves alreadyClicked as it was, so an earlier successful click is not
        // erased.
        if (result) info.alreadyClicked = true;
        (*infos)[productId] = info;
    } catch (const std::exception& e) {
        // The task was started without anyone awaiting it, so exceptions are handled here rather
        // than passed on.
        Log::ErrorFormat("{0} {1} {2} while handling the click of {3}", Preamble, ErrorType(e), std::string(e.what()),
                         productId);
    }
}

void MoreGamesController::OnImpression(const std::string& data) {
    Log::InfoFormat("{0} impression {1} ", Preamble, data);
    if (auto impression = ReadCallbackData<MoreGamesImpressionCallbackData>(data)) {
        HandleImpression(impression->platformIds);
    }
}

void MoreGamesController::HandleImpression(const std::vector<std::string>& productIds) {
    Log::InfoFormat("{0} impression data count = {1} first item {2}", Preamble, productIds.size(),
                    productIds.empty() ? std::string() : productIds.front());
    for (const std::string& productId : productIds) {
        // The try block sits inside the loop, so a failure for one product does not stop the
        // report for the rest.
        try {
            auto found = adInfos->find(productId);
            if (found == adInfos->end()) {
                Log::ErrorFormat("{0} could not find analytics data for {1}", Preamble, productId);
                continue;
            }
            // Every product is reported once per set of records: for the ids "a", "a" the second
            // finds the flag already set and is skipped.
            if (found->second.alreadyImpressed) continue;
            CrossPromoService* service = Service();
            if (!service) throw InvalidOperationException("The cross-promotion service is not running.");
            service->ExecuteImpression(AdUnit::MoreGames, found->second, true);
            // Marked after the report has returned; if it throws, the flag stays false and a later
            // impression event tries again.
            found->second.alreadyImpressed = true;
        } catch (const std::exception& e) {
            Log::ErrorFormat("{0} {1} {2} while handling the impression of {3}", Preamble, ErrorType(e),
                             std::string(e.what()), productId);
        }
    }
}

// Success leaves isDisplaying set, because the page stays up until the view reports hidden.
// Failure clears it and keeps currentAd, so the same ad can be shown again.
void MoreGamesController::OnShown(bool success) {
    Log::InfoFormat("{0} Shown with result of  {1}", Preamble, std::string(success ? "True" : "False"));
    std::shared_ptr<MoreGames> ad = currentAd;
    if (success) {
        if (ad) {
            Log::InfoFormat("MoreGames invoking shown {0}", ad->uid());
            ad->Shown.Invoke();
        }
        return;
    }
    if (ad) {
        Log::InfoFormat("MoreGames invoking show failed {0}", ad->uid());
        ad->ShowFailed.Invoke();
    }
    isDisplaying = false;
}

void MoreGamesController::OnHidden() {
    // Cleared before the Hidden handlers run, so a handler can already open the page again.
    isDisplaying = false;
    Log::InfoFormat("{0} OnHidden isTemporaryHide= {1}", Preamble, std::string("False"));
    // The ad is detached before its handlers run, so one that asks for an ad gets a new object
    // rather than this closing one. A repeated hidden event finds no ad and stops at the check
    // below.
    std::shared_ptr<MoreGames> ad = std::move(currentAd);
    currentAd = nullptr;
    if (!ad) return;
    Log::InfoFormat("MoreGames invoking hidden {0}", ad->uid());
    ad->Hidden.Invoke();
    // Set after the handlers, which therefore still see a live ad; from here on Show on it throws.
    ad->isDestroyed_ = true;
}

}  // namespace Mirelo::CrossPromo
