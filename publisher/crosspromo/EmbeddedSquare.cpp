// EmbeddedSquare and its controller.
//
// Sections:
//   1. Delay function, registration
//   2. Showing (Show, the internal show, the end of a video, Next, DelayedNext)
//   3. Clicks
//   4. Hide, Impress, the disposed check
//   5. EmbeddedSquareController
#include "publisher/crosspromo/EmbeddedSquare.h"

#include <limits>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/video/VideoPlayer.h"
#include "publisher/core/config/Config.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/threading/ThreadUtility.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"
#include "publisher/crosspromo/CrossPromoConfigNode.h"
#include "publisher/crosspromo/CrossPromoService.h"
#include "publisher/crosspromo/ReplaceableDelay.h"

namespace Mirelo::CrossPromo {

// ---- 1. Delay function, registration ----------------------------------------------------------

namespace {

// One slot for all squares: a replaced wait applies to every delayed next video that starts
// afterwards.
ReplaceableDelay& DelaySlot() {
    static ReplaceableDelay delay;
    return delay;
}

// Runs during static initialisation, so that GetAd<EmbeddedSquare>() can find its unit. The
// constructor mentions the constant only to count as a use of it.
const bool registered = [] {
    CrossPromoService::RegisterAdType(typeid(EmbeddedSquare), AdUnit::EmbeddedSquare);
    return true;
}();

}  // namespace

void EmbeddedSquare::SetDelayFunction(DelayFunction delay) { DelaySlot().Set(std::move(delay)); }

EmbeddedSquare::EmbeddedSquare(std::string assetUrl, DisplayedAdInfo info)
    : assetUrl_(std::move(assetUrl)), currentlyDisplayedAdInfo_(std::move(info)) {
    (void)registered;
}

// Destruction without Hide only unsubscribes; it calls no host handler and raises no Hidden.
EmbeddedSquare::~EmbeddedSquare() {
    if (engine::VideoPlayer* player = videoPlayer_.Get()) player->loopPointReached.Remove(loopPointSubscription_);
}

engine::VideoPlayer* EmbeddedSquare::videoPlayer() const { return videoPlayer_.Get(); }

// ---- 2. Showing -------------------------------------------------------------------------------

void EmbeddedSquare::Show() {
    Exceptions::Throw(NotSupportedException(
        "The embedded square cannot be shown without a target. Cast the ad to EmbeddedSquare and call "
        "Show(targetTexture, host, hideElementDisplayingAdHandler) with a render texture and a host object."));
}

void EmbeddedSquare::Show(std::shared_ptr<engine::RenderTexture> targetTexture, engine::SceneObject* host,
                          HideElementHandler hideElementDisplayingAdHandler) {
    // All checks come before anything is stored, so a refused call leaves an earlier texture, host
    // and handler in place. A return follows each report because the code does not count on
    // Exceptions::Throw leaving the method.
    if (!CanBeUsed()) {
        ShowFailed.Invoke();
        return;
    }
    if (!hideElementDisplayingAdHandler) {
        Exceptions::Throw(ArgumentNullException("hideElementDisplayingAdHandler"));
        return;
    }
    if (!host) {
        Exceptions::Throw(ArgumentNullException("host"));
        return;
    }
    if (!targetTexture) {
        Exceptions::Throw(ArgumentNullException("targetTexture"));
        return;
    }
    hideElementDisplayingAd_ = std::move(hideElementDisplayingAdHandler);
    targetTexture_ = std::move(targetTexture);
    host_ = host;
    if (ThreadUtility::IsMainThread()) {
        ShowInternal();
        return;
    }
    // The weak pointer lets a square that was dropped or hidden in the meantime skip the show. It
    // also means the square must be owned by a shared_ptr; otherwise the pointer is empty and
    // nothing would play.
    ThreadUtility::ExecuteOnMainThread([weak = weak_from_this()] {
        if (auto self = weak.lock(); self && !self->isDestroyed_) self->ShowInternal();
    });
}

void EmbeddedSquare::ShowInternal() {
    engine::SceneObject* host = host_.Get();
    if (!host) {
        // The host's object went away before the playback could start.
        Log::Error("[CP] The embedded square's host object is gone; the square hides.");
        Hide();
        return;
    }
    engine::VideoPlayer* player = videoPlayer_.Get();
    // Later creatives reuse the player; a new one is added on the first show or when the old one
    // has gone.
    if (!player) {
        player = host->AddComponent<engine::VideoPlayer>();
        videoPlayer_ = player;
    }
    player->source = engine::VideoSource::Url;
    player->targetTexture = targetTexture_;
    player->audioOutputMode = engine::VideoAudioOutputMode::None;
    // The old subscription goes first, since Show and Next both come through here. Two live
    // subscriptions would report one video's end twice and skip a creative.
    player->loopPointReached.Remove(loopPointSubscription_);
    loopPointSubscription_ = player->loopPointReached.Add([weak = weak_from_this()](engine::VideoPlayer*) {
        if (auto self = weak.lock()) self->OnLoopPointReached();
    });
    // With both flags on, the default, the video plays once and its end brings the next creative.
    // With automatic display off it loops, and with both off it plays once and the square hides.
    player->isLooping = !AutoDisplayNextCreation && LoopCreationInManualMode;
    // A new address starts the video from its beginning, as a device's player does.
    player->Stop();
    player->url = assetUrl_;
    player->Play();
    // Counted before the events below, so that a click made from a Shown handler already belongs
    // to this creative.
    ++creative_;
    Shown.Invoke();
    Log::Info("[CP] Show embedded square with promoted app id " + currentlyDisplayedAdInfo_.promotedAppId + ".");
    // The impression also advances the placement's queue. With automatic impressions off, the
    // queue waits for Impress.
    if (AutoExecuteImpression) ExecuteImpression();
}

void EmbeddedSquare::OnLoopPointReached() {
    // Each show listens for one end only; ShowInternal subscribes again for the next creative. A
    // looping video reaches neither branch below and simply plays on.
    if (engine::VideoPlayer* player = videoPlayer_.Get()) player->loopPointReached.Remove(loopPointSubscription_);
    loopPointSubscription_ = {};
    if (AutoDisplayNextCreation) {
        Next();
    } else if (!LoopCreationInManualMode) {
        NoAdAvailable();
    }
}

void EmbeddedSquare::NoAdAvailable() {
    Log::Info("[CP] No ad is available for embedded square.");
    Hide();
}

void EmbeddedSquare::Next() {
    Log::Info("[CP] Attempt to create the next ad in Embedded square.");
    if (!CanBeUsed()) {
        ShowFailed.Invoke();
        return;
    }
    // The new square is only a carrier: its address and ad data are copied over and it is dropped
    // unshown, so the host keeps its player, texture, handler and event subscribers. A service
    // that is not running counts as no ad, which hides the square.
    CrossPromoService* service = CrossPromoService::Running();
    std::shared_ptr<EmbeddedSquare> next =
        service ? std::dynamic_pointer_cast<EmbeddedSquare>(
                      service->GetAd(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo_.placementIdentifier))
                : nullptr;
    if (!next) {
        NoAdAvailable();
        return;
    }
    assetUrl_ = next->assetUrl_;
    isVideo_ = next->isVideo_;
    currentlyDisplayedAdInfo_ = next->currentlyDisplayedAdInfo_;
    ShowInternal();
}

void EmbeddedSquare::DelayedNext(float delayInSeconds) {
    if (delayInSeconds < 0.0f) engine::Debug::LogWarning("[CP] Delay has been set to be less than 0!");
    // The bound is the smallest positive float, so the test holds for zero and negative values:
    // 0.5 waits, while -1 logs the warning and goes on at once.
    if (delayInSeconds < std::numeric_limits<float>::denorm_min()) {
        Next();
        return;
    }
    engine::Forget(AwaitDelayedNext(weak_from_this(), delayInSeconds), "embedded square next video");
}

// Static, with a weak pointer, so a pending wait does not keep a dropped square alive. Nobody
// awaits this task, so a failure of Next is reported here.
engine::Task<void> EmbeddedSquare::AwaitDelayedNext(std::weak_ptr<EmbeddedSquare> weak, double seconds) {
    co_await DelaySlot().Wait(seconds);
    auto self = weak.lock();
    // Hiding calls the wait off: a hidden square raises nothing more.
    if (!self || self->isDestroyed_) co_return;
    try {
        self->Next();
    } catch (const std::exception& e) {
        Exceptions::Throw(InvalidOperationException(std::string("[CP] The next embedded square failed. ") + e.what()));
    }
}

// ---- 3. Clicks --------------------------------------------------------------------------------

void EmbeddedSquare::Click() {
    try {
        if (!CanBeUsed()) return;
        // A valid task means a click is still being processed. Two quick taps therefore open the
        // target once and raise Clicked once; AwaitClick clears the task and admits clicks again.
        if (currentClickTask_.IsValid()) return;
        CrossPromoService* service = CrossPromoService::Running();
        if (!service) throw InvalidOperationException("The cross-promotion service is not running.");
        currentClickTask_ = service->ExecuteClickAsync(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo_);
        // The click's result belongs to the creative on screen now, whatever plays when it ends.
        engine::Forget(AwaitClick(weak_from_this(), currentClickTask_, creative_), "embedded square click");

        std::shared_ptr<CrossPromoConfigNode> node;
        if (auto config = Core::Config()) {
            node = config->GetDeserializedPropertyTree<CrossPromoConfigNode>(CrossPromoConfigNode::ConfigKey);
        }
        // If the report returns, the click goes on with the fallbacks below: the next video with a
        // delay of 0, that is, at once.
        if (!node) {
            Exceptions::Throw(InvalidOperationException("Object reference not set to an instance of an object."));
        }
        // Raised before the configured behaviour, so handlers still see the clicked creative and
        // not its successor or a hidden square.
        Clicked.Invoke();

        const EmbeddedSquareBehaviourOnClick behaviour =
            node ? node->embeddedSquareConfiguration.behaviourOnClick : EmbeddedSquareBehaviourOnClick::ShowNextVideo;
        const float delay = node ? node->embeddedSquareConfiguration.nextVideoDelay : 0.0f;
        switch (behaviour) {
            case EmbeddedSquareBehaviourOnClick::DoNothing: break;
            case EmbeddedSquareBehaviourOnClick::Hide: Hide(); break;
            case EmbeddedSquareBehaviourOnClick::ShowNextVideo: DelayedNext(delay); break;
            default:
                Exceptions::Throw(ArgumentOutOfRangeException(
                    "behaviourOnClick", "Actual value was " + std::to_string(static_cast<std::int32_t>(behaviour)) + "."));
        }
    } catch (const std::exception& e) {
        Log::ErrorFormat("[CP] Exception during click.\n{0}", std::string(e.what()));
    }
}

engine::Task<void> EmbeddedSquare::AwaitClick(std::weak_ptr<EmbeddedSquare> weak, engine::Task<bool> click,
                                              std::uint64_t creative) {
    bool result = false;
    try {
        result = co_await click;
    } catch (const std::exception& e) {
        Log::ErrorFormat("[CP] Exception during click.\n{0}", std::string(e.what()));
    }
    auto self = weak.lock();
    if (!self) co_return;
    // If creative 3 was clicked and 4 is playing when the click ends, the result is dropped and 4
    // keeps its own flag. The task is cleared either way, or no later click would get through. A
    // click that threw counts as false.
    if (self->creative_ == creative) self->currentlyDisplayedAdInfo_.alreadyClicked = result;
    self->currentClickTask_ = {};
}

// ---- 4. Hide, Impress, the disposed check ------------------------------------------------------

void EmbeddedSquare::Hide() {
    if (!CanBeUsed()) return;
    // Set before any outside code runs, so a call back into the square from the handler meets the
    // disposed check instead of starting a second hide. Hiding twice is reported as an error, not
    // ignored.
    isDestroyed_ = true;
    if (engine::VideoPlayer* player = videoPlayer_.Get()) {
        player->loopPointReached.Remove(loopPointSubscription_);
        player->Stop();
        engine::Destroy(player);
    }
    videoPlayer_.Reset();
    loopPointSubscription_ = {};
    // The handler is moved to a local so that the square no longer holds it, or what it captured,
    // while it runs. A moved-from std::function has an unspecified state, hence the explicit null.
    HideElementHandler handler = std::move(hideElementDisplayingAd_);
    hideElementDisplayingAd_ = nullptr;
    if (handler) handler(*this);
    host_.Reset();
    targetTexture_.reset();
    // Raised when the player, host and texture are already released. The subscribers are then
    // dropped, as Hidden cannot come a second time.
    Hidden.Invoke();
    Hidden.Clear();
    Log::Info("[CP] Hiding embedded square.");
}

void EmbeddedSquare::Impress() {
    // With automatic impressions on, ShowInternal has already reported the creative, and a second
    // report would advance the queue once more.
    if (!CanBeUsed() || AutoExecuteImpression) return;
    ExecuteImpression();
}

void EmbeddedSquare::ExecuteImpression() {
    if (CrossPromoService* service = CrossPromoService::Running()) {
        service->ExecuteImpression(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo_, true);
    } else {
        Log::Error("[CP] The cross-promotion service is not running; the embedded square impression is not reported.");
    }
}

// Not a silent query: on a hidden square it reports the disposed error each time. Use
// isDestroyed() to ask without a report.
bool EmbeddedSquare::CanBeUsed() {
    if (!isDestroyed_) return true;
    Exceptions::Throw(InvalidOperationException(DisposedMessage));
    return false;
}

// ---- 5. EmbeddedSquareController ----------------------------------------------------------------

std::shared_ptr<IAd> EmbeddedSquareController::GetAdForPlacement(const std::string& placement) {
    std::shared_ptr<AdData> entry = ReadyEntryFor(placement, false);
    // Null tells the caller that no creative is ready; in Next it is what makes a playing square
    // hide.
    if (!entry) return nullptr;
    // The placement travels in the ad data, where Next and the impression read it again to stay on
    // the same queue. Shared ownership is needed for the weak pointers the square hands out.
    return std::make_shared<EmbeddedSquare>(entry->localContentAssetUrl(), DisplayedAdInfo::FromAdData(*entry, placement));
}

}  // namespace Mirelo::CrossPromo
