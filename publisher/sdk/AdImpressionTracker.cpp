#include "publisher/sdk/AdImpressionTracker.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(Vandrel::Lumbra::AdImpressionTracker, engine::Component);

namespace Vandrel::Lumbra {

void AdImpressionTracker::TrackImpression(const std::string& /*mediationName*/, double revenue) {
    ++impressions_;
    sessionRevenue_ += revenue;
}

}  // namespace Vandrel::Lumbra
