#pragma once
// QuentaWaterfallSource: the connector to the publisher's cross-promotion ad server. Once per
// start it asks the server ("api/queue") which apps to promote on this device, per ad unit and
// with which creatives, and feeds the answer to the banner, embedded-square, interstitial and
// rewarded controllers. The advertising identifier goes with the query only as far as the
// user's consent allows; without a consent or advertising-id service it is the zero identifier.
//
// Everything the server answers is outside input: it is parsed with size and depth limits, and
// nothing in it can make the connector fail other than by logging.
//
// The query, its waits and the feeding run as tasks on the main thread (a consent change on
// another thread hands its work to the main thread first). The source's state lives in a
// shared block that the tasks keep, so a shut-down while a query is under way only stops the
// feeding.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Task.h"
#include "publisher/crosspromo/CrossPromoContracts.h"
#include "publisher/crosspromo/QuentaConfigNode.h"

namespace Mirelo::CrossPromo {

class QuentaWaterfallSource : public IWaterfallsSource {
public:
    static constexpr int QueryAttempts = 3;
    static constexpr double RetryDelaySeconds = 3.0;

    using DelayFunction = std::function<engine::Task<void>(double seconds)>;

    QuentaWaterfallSource();
    ~QuentaWaterfallSource() override;

    void Initialize(ControllerFunction controllers) override;
    void Deinitialize() override;
    engine::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(const std::string& promotedAppId,
                                                                            AdUnit adUnit,
                                                                            std::uint16_t fidelityType) override;

    // The identifier the next query sends.
    std::string idfa() const;

    // How the waits between attempts are made (tests make them instant); empty restores the
    // real-time delay.
    static void SetDelayFunction(DelayFunction delay);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace Mirelo::CrossPromo
