/*
 * Creates banners from ready queue elements and routes the native view's events back to them.
 * GetAdForPlacement gives a banner a new id and stores it in the map, and HandleAdEvent uses that
 * id to find it again. The callback is static, so it reaches the map through activeController,
 * which Initialize sets and Deinitialize clears; events outside that span are logged and dropped.
 * The map shares ownership of a banner until the view reports "unloaded".
 */
#include "publisher/crosspromo/BannerController.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "engine/core/Guid.h"
#include "publisher/core/logging/Log.h"

namespace Mirelo::CrossPromo {

namespace {

std::atomic<BannerController*> activeController{nullptr};

std::mutex& SizeMutex() {
    static std::mutex mutex;
    return mutex;
}

engine::Vector2& SupportedSize() {
    static engine::Vector2 size;
    return size;
}

// The view's class is told once, before the first banner object exists.
void InitializeViewOnce() {
    static std::once_flag once;
    // If the native call throws, call_once leaves the flag unset and the next caller tries again;
    // the exception therefore has to be passed on after the class reference is released.
    std::call_once(once, [] {
        engine::JavaClass view(Banner::JavaClassName);
        try {
            view.CallStatic<void>("Initialize");
        } catch (...) {
            view.Dispose();
            throw;
        }
        view.Dispose();
    });
}

}  // namespace

std::optional<bool> TryParseBooleanText(const std::string& text) {
    auto begin = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    auto end = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); }).base();
    // For empty or all-blank text the two searches meet or cross, so there is no word to build.
    // For " True " they enclose "True", which is lowered and matched.
    if (begin >= end) return std::nullopt;
    std::string word(begin, end);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    if (word == "true") return true;
    if (word == "false") return false;
    return std::nullopt;
}

bool ParseBooleanText(const std::string& text) { return TryParseBooleanText(text).value_or(false); }

std::string UrlFileExtension(const std::string& url) {
    std::string path = url;
    // The query and fragment go first, since they may hold dots and slashes of their own:
    // "dir/clip.mp4?v=1.2" is cut to "dir/clip.mp4", its last segment is "clip.mp4" and the result
    // is ".mp4".
    if (auto cut = path.find_first_of("?#"); cut != std::string::npos) path.resize(cut);
    const auto slash = path.find_last_of("/\\");
    const std::string segment = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = segment.find_last_of('.');
    // A dot at the very end, as in "clip.", counts as no extension.
    if (dot == std::string::npos || dot + 1 == segment.size()) return {};
    return segment.substr(dot);
}

engine::Vector2 BannerController::GetSupportedBannerSize() {
    std::lock_guard lock(SizeMutex());
    // A size of practically zero length means it has not been set yet.
    if (SupportedSize().sqrMagnitude() < 1e-10f) SupportedSize() = engine::Vector2(320.0f, 50.0f);
    return SupportedSize();
}

void BannerController::Initialize() {
    activeController.store(this);
    GetSupportedBannerSize();
}

void BannerController::Deinitialize() {
    BannerController* self = this;
    // Clears the pointer only if it still names this controller, so a late Deinitialize does not
    // cut off another one that was initialized since. The local copy is needed because a failed
    // exchange overwrites its first argument.
    activeController.compare_exchange_strong(self, nullptr);
}

void BannerController::SetWaterfallsData(std::vector<WaterfallEntry>& entries) {
    // The filter runs before the base class builds the queues, so a dropped video is neither
    // queued nor downloaded for a banner.
    std::erase_if(entries, [](const WaterfallEntry& entry) {
        auto video = entry.contentAssetsUrl.find("video");
        return video != entry.contentAssetsUrl.end() && UrlFileExtension(video->second) == ".mp4";
    });
    AdUnitControllerBase::SetWaterfallsData(entries);
}

std::shared_ptr<IAd> BannerController::GetAdForPlacement(const std::string& placement) {
    // The host page must be on local storage too, because Banner::Show gives its path to the view.
    std::shared_ptr<AdData> entry = ReadyEntryFor(placement, true);
    if (!entry) return nullptr;
    InitializeViewOnce();
    auto banner = std::make_shared<Banner>(engine::Guid::NewGuid().ToString(), entry->localHostAssetUrl(),
                                           entry->localContentAssetUrl(), DisplayedAdInfo::FromAdData(*entry, placement));
    {
        // The banner is in the map before the caller can show it, so its first event already finds
        // it.
        std::lock_guard lock(bannersMutex_);
        banners.emplace(banner->identifier(), banner);
    }
    Log::InfoFormat("[CP] Add banner id to banners. Id: {0}", banner->identifier());
    return banner;
}

std::shared_ptr<Banner> BannerController::FindBanner(const std::string& id) const {
    std::lock_guard lock(bannersMutex_);
    auto found = banners.find(id);
    // Returns a shared pointer, so the banner outlives the lock even if an "unloaded" event
    // removes it meanwhile. The event handlers below call it with the mutex free, and its
    // listeners may use the controller.
    return found == banners.end() ? nullptr : found->second;
}

std::size_t BannerController::BannerCount() const {
    std::lock_guard lock(bannersMutex_);
    return banners.size();
}

void BannerController::HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
    BannerController* controller = activeController.load();
    if (!controller) {
        Log::Error("[CP] Banner event received, but the controller is not set!");
        return;
    }
    Log::InfoFormat("[CP] Native callback from banner ad. adId: {0}, eventId: {1}, data: {2}", adId, eventId, data);
    if (eventId == "click") {
        if (auto banner = controller->FindBanner(adId)) {
            banner->Click();
        } else {
            Log::ErrorFormat("[CP] Couldn't match banner on click event! Id: {0}", adId);
        }
    } else if (eventId == "hidden") {
        Log::InfoFormat("[CP] Banner with id {0} hidden.", adId);
    } else if (eventId == "override") {
        Log::Warning("[CP] You've shown another banner w/o properly destroying previous banner.");
        if (auto banner = controller->FindBanner(adId)) {
            // The view has already replaced this banner, so it is only marked and no unload call
            // is made, which might hit the new one. Its map entry stays until "unloaded" arrives.
            banner->DestroyInternal();
        } else {
            Log::WarningFormat("[CP] Couldn't match banner on overriden event! Id: {0}", adId);
        }
    } else if (eventId == "unloaded") {
        Log::InfoFormat("[CP] Remove banner from banners. Id: {0}", adId);
        std::lock_guard lock(controller->bannersMutex_);
        // Erasing drops the map's share only; a caller that still holds the banner keeps the
        // object alive.
        if (controller->banners.erase(adId) == 0) {
            Log::WarningFormat("[CP] Couldn't match banner on unload event! Id: {0}", adId);
        }
    } else if (eventId == "shown") {
        if (auto banner = controller->FindBanner(adId)) {
            // Anything but "true", empty data included, counts as a failed show: the banner raises
            // ShowFailed and unloads itself.
            banner->OnBannerExecuted(ParseBooleanText(data));
        } else {
            Log::ErrorFormat("[CP] Couldn't match banner on shown event! Id: {0}", adId);
        }
    } else {
        Log::Error("[CP] Unrecognized ad event " + eventId + " for banner with id " + adId + " and data: " + data);
    }
}

}  // namespace Mirelo::CrossPromo
