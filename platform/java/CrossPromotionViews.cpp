/*
 * Simulates Java web views and a store opener that the game reaches through the Java bridge.
 * Register installs a factory per class name; the class objects it makes forward their static
 * calls to the view or opener behind them. A view call goes through Record first, which may throw,
 * then changes the ad on screen and schedules an event with Report. The dispatcher later runs
 * RaiseEvent, which calls the listener. A view's mutable state sits behind its mutex, which is
 * released before a listener is invoked.
 */
#include "platform/java/CrossPromotionViews.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/device/Browser.h"
#include "platform/PlatformSettings.h"

namespace platform {

namespace {

using engine::JavaArgs;
using engine::JavaProxyPtr;
using engine::JavaValue;

class ViewClass final : public engine::JavaInstance {
public:
    using JavaInstance::JavaInstance;
    using JavaInstance::Method;
};

// The error_code overload keeps a bad path from throwing: an empty path, a missing file and a
// folder all give false.
bool HostPageExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::u8path(path), error);
}

}  // namespace

CrossPromotionWebView::CrossPromotionWebView(std::string className, std::shared_ptr<CallbackDispatcher> dispatcher,
                                             const engine::JsonNode& settings)
    : className_(std::move(className)), dispatcher_(std::move(dispatcher)) {
    const engine::JsonNode section = PlatformSettings::Section(settings, "crossPromotion");
    reportEvents_ = PlatformSettings::Bool(section, "reportEvents", true);
    eventDelay_ = PlatformSettings::Number(section, "eventDelaySeconds", eventDelay_);
    thread_ = PlatformSettings::Thread(section, thread_, "crossPromotion");
}

std::vector<RecordedJavaCall> CrossPromotionWebView::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> CrossPromotionWebView::CallNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& call : calls_) names.push_back(call.method);
    return names;
}

void CrossPromotionWebView::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

bool CrossPromotionWebView::HasListener() const {
    std::lock_guard lock(mutex_);
    return listener_ != nullptr;
}

std::string CrossPromotionWebView::CurrentAdId() const {
    std::lock_guard lock(mutex_);
    return currentAdId_;
}

bool CrossPromotionWebView::HasAdOnScreen() const {
    std::lock_guard lock(mutex_);
    return !currentAdId_.empty();
}

bool CrossPromotionWebView::CloseByPlayer(bool watchedToEnd) {
    std::string closed;
    {
        std::lock_guard lock(mutex_);
        // Taking and clearing the id in one locked step means two closes at the same time cannot
        // both report the same ad.
        closed = std::exchange(currentAdId_, {});
    }
    if (closed.empty()) return false;
    engine::Debug::Log("Cross-promotion view stand-in: " + className_ + " closed by the player");
    Report(closed, "hidden", watchedToEnd ? "true" : "false");
    return true;
}

void CrossPromotionWebView::SetReportEvents(bool report) {
    std::lock_guard lock(mutex_);
    reportEvents_ = report;
}

bool CrossPromotionWebView::RaiseEvent(const std::string& adId, const std::string& eventId, const std::string& data) {
    JavaProxyPtr listener;
    {
        std::lock_guard lock(mutex_);
        // The listener is copied under the lock and invoked after it, because it may call back
        // into this view and the mutex is not recursive.
        listener = listener_;
    }
    if (!listener) return false;
    listener->Invoke("OnAdEventReceived", JavaArgs{adId, eventId, data});
    return true;
}

void CrossPromotionWebView::FailCalls(const std::string& method, bool fail) {
    std::lock_guard lock(mutex_);
    // Erasing first keeps at most one entry per method, so a single call with false undoes any
    // number of earlier calls with true.
    std::erase(failingMethods_, method);
    if (fail) failingMethods_.push_back(method);
}

void CrossPromotionWebView::Record(std::string method, std::vector<std::string> args) {
    {
        std::lock_guard lock(mutex_);
        // The check comes before the log and the list. The methods in MakeClass call Record before
        // they change anything else, so a call made to fail leaves the listener and the current ad
        // as they were.
        if (std::find(failingMethods_.begin(), failingMethods_.end(), method) != failingMethods_.end()) {
            throw engine::JavaException("java.lang.IllegalStateException", className_ + "." + method + " failed");
        }
    }
    engine::Debug::Log("Cross-promotion view stand-in: " + className_ + "." + method);
    std::lock_guard lock(mutex_);
    calls_.push_back(RecordedJavaCall{std::move(method), std::move(args)});
}

void CrossPromotionWebView::Report(const std::string& adId, const std::string& eventId, const std::string& data) {
    double delay = 0;
    CallbackThread thread = CallbackThread::Main;
    {
        std::lock_guard lock(mutex_);
        // The switch, delay and thread are read when the report is scheduled. Turning reports off
        // later does not withdraw those already waiting in the dispatcher.
        if (!reportEvents_) return;
        delay = eventDelay_;
        thread = thread_;
    }
    // The view may be gone by the time the report is due.
    std::weak_ptr<CrossPromotionWebView> weak = weak_from_this();
    dispatcher_->Schedule(
        delay, thread,
        [weak, adId, eventId, data] {
            if (auto view = weak.lock()) view->RaiseEvent(adId, eventId, data);
        },
        className_ + " event");
}

void CrossPromotionWebView::OnShow(const std::string& method, const std::string& adId, const std::string& hostPath) {
    std::string replaced;
    const bool pageShown = HostPageExists(hostPath);
    {
        std::lock_guard lock(mutex_);
        // A banner takes the screen even when its page is missing; the other kinds do so only when
        // the page exists. Banner "a" followed by banner "b" reports "override" for "a" and then
        // "shown" for "b", while showing "a" twice gives no "override".
        if (method == "ShowBanner") {
            if (!currentAdId_.empty() && currentAdId_ != adId) replaced = currentAdId_;
            currentAdId_ = adId;
        } else if (pageShown) {
            currentAdId_ = adId;
        }
    }
    if (!replaced.empty()) Report(replaced, "override", "");
    Report(adId, "shown", pageShown ? "true" : "false");
}

std::shared_ptr<engine::JavaInstance> CrossPromotionWebView::MakeClass() {
    auto javaClass = std::make_shared<ViewClass>(className_);
    javaClass->Method("Initialize", [this] { Record("Initialize", {}); });
    javaClass->Method("SetAdEventListener", [this](JavaProxyPtr listener) {
        if (!listener) throw engine::JavaException("java.lang.NullPointerException", "SetAdEventListener: null");
        // Record locks the mutex itself, so it has to finish before the lock below is taken.
        Record("SetAdEventListener", {"<listener>"});
        std::lock_guard lock(mutex_);
        listener_ = std::move(listener);
    });
    for (const char* show : {"ShowBanner", "ShowInterstitial", "ShowRewarded", "ShowMoreGames"}) {
        // The name is copied into a string of the lambda's own, as the loop variable is gone by
        // the time the method is called. The lambda also holds a bare this, so the view must
        // outlive the class object.
        javaClass->Method(show, [this, method = std::string(show)](std::string adId, std::string hostPath,
                                                                   std::string replacements) {
            Record(method, {adId, hostPath, replacements});
            OnShow(method, adId, hostPath);
        });
    }
    javaClass->Method("HideBanner", [this] {
        Record("HideBanner", {});
        // Hiding leaves the id in place, so a later UnloadBanner still has an ad to report as
        // "unloaded".
        const std::string current = CurrentAdId();
        if (!current.empty()) Report(current, "hidden", "");
    });
    javaClass->Method("UnloadBanner", [this] {
        Record("UnloadBanner", {});
        std::string current;
        {
            std::lock_guard lock(mutex_);
            // The id is cleared here, so a second unload in a row is recorded but reports nothing.
            current = std::exchange(currentAdId_, {});
        }
        if (!current.empty()) Report(current, "unloaded", "");
    });
    return javaClass;
}

std::vector<RecordedJavaCall> LocalStoreOpener::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void LocalStoreOpener::ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::shared_ptr<engine::JavaInstance> LocalStoreOpener::MakeClass() {
    auto javaClass = std::make_shared<ViewClass>(ClassName);
    javaClass->Method("Open", [this](std::string vendorBundleId, std::string link) {
        {
            // The lock covers only the list; logging and opening the browser happen without it, so
            // a slow browser start does not block Calls.
            std::lock_guard lock(mutex_);
            calls_.push_back(RecordedJavaCall{"Open", {vendorBundleId, link}});
        }
        engine::Debug::Log("Store stand-in: open " + link + " (" + vendorBundleId + ")");
        engine::Browser::OpenURL(link);
    });
    javaClass->Method("OpenAppDirectly", [this](std::string bundleId) {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(RecordedJavaCall{"OpenAppDirectly", {bundleId}});
        }
        // The launch is only recorded and logged; no application is started.
        engine::Debug::Log("Store stand-in: launch " + bundleId);
    });
    return javaClass;
}

CrossPromotionViews::CrossPromotionViews(std::shared_ptr<CallbackDispatcher> dispatcher,
                                         const engine::JsonNode& settings)
    : banner_(std::make_shared<CrossPromotionWebView>(BannerClassName, dispatcher, settings)),
      interstitial_(std::make_shared<CrossPromotionWebView>(InterstitialClassName, dispatcher, settings)),
      rewarded_(std::make_shared<CrossPromotionWebView>(RewardedClassName, dispatcher, settings)),
      moreGames_(std::make_shared<CrossPromotionWebView>(MoreGamesClassName, dispatcher, settings)),
      store_(std::make_shared<LocalStoreOpener>()) {}

void CrossPromotionViews::SetReportEvents(bool report) {
    banner_->SetReportEvents(report);
    interstitial_->SetReportEvents(report);
    rewarded_->SetReportEvents(report);
    moreGames_->SetReportEvents(report);
}

std::vector<std::string> CrossPromotionViews::Register() {
    std::vector<std::string> names;
    // The factory captures a shared pointer of its own, so a registered view stays alive even
    // after this CrossPromotionViews is destroyed. The names come back as banner, interstitial,
    // rewarded, more games and then the store.
    for (const auto& view : {banner_, interstitial_, rewarded_, moreGames_}) {
        names.push_back(view->className());
        engine::JavaBridge::RegisterClass(view->className(), [view] { return view->MakeClass(); });
    }
    names.push_back(LocalStoreOpener::ClassName);
    engine::JavaBridge::RegisterClass(LocalStoreOpener::ClassName, [store = store_] { return store->MakeClass(); });
    return names;
}

}  // namespace platform
