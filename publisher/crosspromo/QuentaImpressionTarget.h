#pragma once
// QuentaImpressionTarget: the impression target of last resort. For an ad whose first
// impression-tracking address is empty (creatives the ad server sent without one) it posts a
// "display" event to the ad server ("api/event"), with the advertising identifier only when the
// user's consent allows it. The event is sent once, without retry: whatever the server
// answers, the impression counts as handled, and a failure is only logged.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/net/HttpClient.h"
#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/CrossPromoContracts.h"
#include "publisher/crosspromo/QuentaConfigNode.h"

namespace Mirelo::CrossPromo {

class QuentaImpressionTarget : public IImpressionTarget {
public:
    static constexpr const char* DefaultIdfa = QuentaConfigNode::ZeroIdfa;

    QuentaImpressionTarget();
    ~QuentaImpressionTarget() override;

    std::int32_t Priority() const override { return -10; }
    void Initialize() override;
    void Deinitialize() override;
    engine::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) override;

    std::string idfa() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace Mirelo::CrossPromo
