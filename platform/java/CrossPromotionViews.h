#pragma once
// The publisher's cross-promotion Java classes on this machine: the native web views
// (com.vandrel.crosspromotion.WebViewBanner, WebViewInterstitial, WebViewRewarded,
// WebViewMoreGames) and the store opener (com.vandrel.crosspromotion.Store).
//
// A view is a recorded view: every static call is kept with its arguments, and the view
// reports the events a real one would through the listener it was given
// (WebViewAdEventListener.OnAdEventReceived(adId, eventId, data)):
//   - "shown" with "true" a moment after a show whose host page file exists, "false" when it
//     does not;
//   - "override" for a banner still on screen when another one is shown;
//   - "hidden" after a hide, "unloaded" after a banner's unload;
//   - "hidden" when the player closes a full-screen ad or the more-games page (CloseByPlayer),
//     with "true" for a rewarded video watched to its end.
// Automatic reports can be switched off; tests and the host raise any event themselves with
// RaiseEvent, from any thread (the more-games page's "click" and "impression" come only so).
// A test can make a method fail (FailCalls), as a broken view would, with a Java exception. The store opener records its calls and hands https links to the
// system browser, as a desktop would.
//
// Settings, section "crossPromotion": {"reportEvents": true, "eventDelaySeconds": 0.2,
// "callbackThread": "main"}.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/device/JavaBridge.h"
#include "engine/serialization/Json.h"
#include "platform/CallbackDispatcher.h"

namespace platform {

struct RecordedJavaCall {
    std::string method;
    std::vector<std::string> args;  // text arguments; a listener shows as "<listener>"
};

class CrossPromotionWebView : public std::enable_shared_from_this<CrossPromotionWebView> {
public:
    CrossPromotionWebView(std::string className, std::shared_ptr<CallbackDispatcher> dispatcher,
                          const engine::JsonNode& settings);

    const std::string& className() const { return className_; }
    std::vector<RecordedJavaCall> Calls() const;
    std::vector<std::string> CallNames() const;
    void ClearCalls();
    bool HasListener() const;
    // The ad on screen (the last shown and not unloaded or closed; a full-screen ad whose page
    // could not be shown is not on screen); empty when none.
    std::string CurrentAdId() const;
    bool HasAdOnScreen() const;
    // The player closes the full-screen ad on screen: it leaves the screen and "hidden" is
    // reported, with "true" when `watchedToEnd`. False when no ad is on screen.
    bool CloseByPlayer(bool watchedToEnd);

    // Delivers an event to the listener on the calling thread; false without a listener.
    bool RaiseEvent(const std::string& adId, const std::string& eventId, const std::string& data);
    void SetReportEvents(bool report);
    // Makes every later call of `method` throw java.lang.IllegalStateException (and record
    // nothing); false lets it through again.
    void FailCalls(const std::string& method, bool fail = true);

    // The Java class object behind the name.
    std::shared_ptr<engine::JavaInstance> MakeClass();

private:
    // Records the call; throws when the method was made to fail.
    void Record(std::string method, std::vector<std::string> args);
    void Report(const std::string& adId, const std::string& eventId, const std::string& data);
    void OnShow(const std::string& method, const std::string& adId, const std::string& hostPath);

    std::string className_;
    std::shared_ptr<CallbackDispatcher> dispatcher_;
    mutable std::mutex mutex_;
    std::vector<RecordedJavaCall> calls_;
    std::vector<std::string> failingMethods_;
    engine::JavaProxyPtr listener_;
    std::string currentAdId_;
    bool reportEvents_ = true;
    double eventDelay_ = 0.2;
    CallbackThread thread_ = CallbackThread::Main;
};

class LocalStoreOpener {
public:
    static constexpr const char* ClassName = "com.vandrel.crosspromotion.Store";
    std::vector<RecordedJavaCall> Calls() const;
    void ClearCalls();
    std::shared_ptr<engine::JavaInstance> MakeClass();

private:
    mutable std::mutex mutex_;
    std::vector<RecordedJavaCall> calls_;
};

class CrossPromotionViews {
public:
    static constexpr const char* BannerClassName = "com.vandrel.crosspromotion.WebViewBanner";
    static constexpr const char* InterstitialClassName = "com.vandrel.crosspromotion.WebViewInterstitial";
    static constexpr const char* RewardedClassName = "com.vandrel.crosspromotion.WebViewRewarded";
    static constexpr const char* MoreGamesClassName = "com.vandrel.crosspromotion.WebViewMoreGames";

    CrossPromotionViews(std::shared_ptr<CallbackDispatcher> dispatcher, const engine::JsonNode& settings);

    CrossPromotionWebView& banner() { return *banner_; }
    CrossPromotionWebView& interstitial() { return *interstitial_; }
    CrossPromotionWebView& rewarded() { return *rewarded_; }
    CrossPromotionWebView& moreGames() { return *moreGames_; }
    LocalStoreOpener& store() { return *store_; }
    void SetReportEvents(bool report);

    // Registers the five classes and gives their names.
    std::vector<std::string> Register();

private:
    std::shared_ptr<CrossPromotionWebView> banner_;
    std::shared_ptr<CrossPromotionWebView> interstitial_;
    std::shared_ptr<CrossPromotionWebView> rewarded_;
    std::shared_ptr<CrossPromotionWebView> moreGames_;
    std::shared_ptr<LocalStoreOpener> store_;
};

}  // namespace platform
