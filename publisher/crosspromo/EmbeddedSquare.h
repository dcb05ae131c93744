#pragma once
// EmbeddedSquare: a cross-promotion video played inside the game's own scene. The host gives it
// a render texture (shown by some element of its interface), a scene object to carry the video
// player and a handler that hides whatever shows the texture; the square plays one creative's
// video after another into the texture, without sound, until no next creative is ready or it is
// hidden. Hiding is final: a hidden square is disposed and reports so on every further use.
//
// EmbeddedSquareController turns ready creatives of its placement queues into squares.
//
// Threads: Show may be called from any thread; the playback is set up on the main thread. The
// delayed next video and the end of a click resume on the main thread; everything else belongs
// to the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/AdEventLists.h"
#include "publisher/crosspromo/AdUnitControllerBase.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace engine {
class RenderTexture;
class SceneObject;
class VideoPlayer;
}  // namespace engine

namespace Mirelo::CrossPromo {

class EmbeddedSquare : public AdEventLists<engine::SyncEvent<>>, public std::enable_shared_from_this<EmbeddedSquare> {
public:
    static constexpr const char* DisposedMessage =
        "This ad is disposed and should no longer be used. Request new ad through the service.";

    using HideElementHandler = std::function<void(EmbeddedSquare&)>;
    // The wait before a delayed next video: the engine's Delay of whole milliseconds, which
    // completes on its timer thread. Tests put a wait of their own in its place.
    using DelayFunction = std::function<engine::Task<void>(double seconds)>;

    EmbeddedSquare(std::string assetUrl, DisplayedAdInfo info);
    ~EmbeddedSquare() override;

    // Not supported: the square needs a texture and a host (the error says so).
    void Show() override;
    void Show(std::shared_ptr<engine::RenderTexture> targetTexture, engine::SceneObject* host,
              HideElementHandler hideElementDisplayingAdHandler);
    void Click() override;
    // Final: stops and removes the player, calls the host's handler, raises Hidden. A next
    // video still waiting for its delay is called off.
    void Hide() override;
    void Destroy() override { Hide(); }
    // Reports the current creative's impression when automatic impressions are off.
    void Impress() override;

    // The next ready creative of the placement in the same player and texture; hides when none.
    void Next();
    // Next after `delayInSeconds` (whole milliseconds); at once for zero or less.
    void DelayedNext(float delayInSeconds);

    // True while the square may be used; reports the disposed error when it may not.
    bool CanBeUsed();

    const std::string& assetUrl() const { return assetUrl_; }
    bool isVideo() const { return isVideo_; }
    bool isDestroyed() const { return isDestroyed_; }
    const DisplayedAdInfo& currentlyDisplayedAdInfo() const { return currentlyDisplayedAdInfo_; }
    bool clickInProgress() const { return currentClickTask_.IsValid(); }
    // The player on the host while the square plays; none before the first show and after hiding.
    engine::VideoPlayer* videoPlayer() const;

    static void SetDelayFunction(DelayFunction delay);

    bool AutoExecuteImpression = true;
    bool AutoDisplayNextCreation = true;
    bool LoopCreationInManualMode = true;

private:
    void ShowInternal();
    void OnLoopPointReached();
    void NoAdAvailable();
    void ExecuteImpression();

    static engine::Task<void> AwaitClick(std::weak_ptr<EmbeddedSquare> weak, engine::Task<bool> click,
                                         std::uint64_t creative);
    static engine::Task<void> AwaitDelayedNext(std::weak_ptr<EmbeddedSquare> weak, double seconds);

    std::string assetUrl_;
    bool isVideo_ = true;
    DisplayedAdInfo currentlyDisplayedAdInfo_;
    bool isDestroyed_ = false;
    // Counts the creatives shown, so that a click that ends after the next one started
    // leaves the next one as it is.
    std::uint64_t creative_ = 0;

    engine::Ref<engine::VideoPlayer> videoPlayer_;
    engine::Subscription loopPointSubscription_;
    engine::Ref<engine::SceneObject> host_;
    std::shared_ptr<engine::RenderTexture> targetTexture_;
    HideElementHandler hideElementDisplayingAd_;
    engine::Task<bool> currentClickTask_;
};

class EmbeddedSquareController final : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;
    AdUnit SupportedAdUnit() const override { return AdUnit::EmbeddedSquare; }
    // A new square for the placement's next ready creative (its video on local storage); the
    // queue is not advanced here, the square's impression does that.
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;
};

}  // namespace Mirelo::CrossPromo
