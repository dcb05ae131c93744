#pragma once
// FullScreenAd: what the interstitial and rewarded ads share. Both show a downloaded host page
// with the creative's video in the publisher's full-screen web view, report the view's show
// result, impression and clicks, and close one frame after the view reports its close.
//
// The ad's listener is installed before the view is asked to show, so the view's first report
// cannot arrive before anybody listens; and a show that cannot happen (a disposed ad, a failing
// Java call) raises ShowFailed, at the next drain of the main-thread queue, so an owner never
// waits for a close that will not come.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/core/Event.h"
#include "engine/routines/Routine.h"
#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/AndroidCallbackHandler.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

class FullScreenAd : public IAd, public std::enable_shared_from_this<FullScreenAd> {
public:
    static constexpr const char* DisposedMessage =
        "This ad is disposed and should no longer be used. Request new ad through the service.";

    FullScreenAd(std::string identifier, std::string localHostAssetUrl, std::string localContentAssetUrl,
                 DisplayedAdInfo info);

    Token AddShown(Handler handler) override { return Shown.Add(std::move(handler)).id; }
    void RemoveShown(Token token) override { Shown.Remove({token}); }
    Token AddHidden(Handler handler) override { return Hidden.Add(std::move(handler)).id; }
    void RemoveHidden(Token token) override { Hidden.Remove({token}); }
    Token AddShowFailed(Handler handler) override { return ShowFailed.Add(std::move(handler)).id; }
    void RemoveShowFailed(Token token) override { ShowFailed.Remove({token}); }
    Token AddClicked(Handler handler) override { return Clicked.Add(std::move(handler)).id; }
    void RemoveClicked(Token token) override { Clicked.Remove({token}); }

    void Show() override;
    void Click() override;
    void Destroy() override { isDestroyed_ = true; }
    void Impress() override;

    // The native show result.
    virtual void OnAdExecuted(bool success);
    // True when the ad may still be shown; reports the disposed-ad error when it may not.
    bool CanBeUsed();

    const std::string& identifier() const { return identifier_; }
    bool isDestroyed() const { return isDestroyed_; }
    bool impressionTracked() const { return impressionTracked_; }
    DisplayedAdInfo currentlyDisplayedAdInfo() const;

    // The two replacements of the host page: the video file's URI for "$asset_path_0$", and a
    // newline in place of the page's call that pauses its video.
    std::string ReplacementJson() const;

    engine::SyncEvent<> Shown;
    engine::SyncEvent<> Hidden;
    engine::SyncEvent<> ShowFailed;
    engine::SyncEvent<> Clicked;

protected:
    virtual AdUnit Unit() const = 0;
    virtual const char* JavaClassName() const = 0;
    virtual const char* ShowMethodName() const = 0;
    // "interstitial" or "rewarded", for log lines.
    virtual const char* Label() const = 0;
    virtual AndroidCallbackHandler::Callback EventCallback() const = 0;

    // Runs `routine` on the host service, one frame on; without a host the next drain of the
    // main-thread queue stands in for the frame.
    static void RunAfterAFrame(std::function<void()> work);
    void RaiseShowFailedLater();

    std::atomic<bool> isDestroyed_{false};

private:
    static engine::Task<void> RunClick(std::shared_ptr<FullScreenAd> self);

    std::atomic<bool> impressionTracked_{false};
    std::string identifier_;
    std::string localHostAssetUrl_;
    std::string localContentAssetUrl_;
    mutable std::mutex infoMutex_;
    DisplayedAdInfo currentlyDisplayedAdInfo_;
};

// "file://" and the path, with the characters an address cannot hold percent-escaped.
std::string FileUri(const std::string& path);

}  // namespace Mirelo::CrossPromo
