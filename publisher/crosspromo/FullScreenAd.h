#pragma once
// FullScreenAd: what the interstitial and rewarded ads share. Both show a downloaded host page
// with the creative's video in the publisher's full-screen web view, report the view's show
// result, impression and clicks, and close one frame after the view reports its close.
//
// The ad's listener is installed before the view is asked to show, so the view's first report
// cannot arrive before anybody listens; and a show that cannot happen (a disposed ad, a failing
// Java call) raises ShowFailed, at the next drain of the main-thread queue, so an owner never
// waits for a close that will not come.

#include <functional>
#include <string>

#include "engine/routines/Routine.h"
#include "publisher/crosspromo/AndroidCallbackHandler.h"
#include "publisher/crosspromo/CrossPromoAdView.h"

namespace Mirelo::CrossPromo {

class FullScreenAd : public CrossPromoAdView {
public:
    using CrossPromoAdView::CrossPromoAdView;

    void Show() override;
    void Destroy() override { isDestroyed_ = true; }

    // The native show result.
    virtual void OnAdExecuted(bool success);
    // True when the ad may still be shown; reports the disposed-ad error when it may not.
    bool CanBeUsed();

    // The two replacements of the host page: the video file's URI for "$asset_path_0$", and a
    // newline in place of the page's call that pauses its video.
    std::string ReplacementJson() const;

protected:
    virtual const char* JavaClassName() const = 0;
    virtual const char* ShowMethodName() const = 0;
    virtual AndroidCallbackHandler::Callback EventCallback() const = 0;

    // Starts a hide routine on the host service. Without a host to wait for a frame on, the
    // routine is dropped unstarted and `finish` runs at the next drain of the main-thread queue.
    static void StartHideRoutine(engine::Routine routine, std::function<void()> finish);
    void RaiseShowFailedLater();
};

// "file://" and the path, with the characters an address cannot hold percent-escaped.
std::string FileUri(const std::string& path);

}  // namespace Mirelo::CrossPromo
