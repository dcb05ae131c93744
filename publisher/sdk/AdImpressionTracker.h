#pragma once
// AdImpressionTracker: where each mediated impression's revenue goes on the main thread, on
// the adapter's child "AdImpressionTracker". This form keeps the running totals only; the
// revenue milestones and their switches derive from it.

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace Vandrel::Lumbra {

class AdImpressionTracker : public engine::Component {
public:
    virtual void Initialize() {}
    // Main thread.
    virtual void TrackImpression(const std::string& mediationName, double revenue);

    std::int64_t impressions() const { return impressions_; }
    double sessionRevenue() const { return sessionRevenue_; }

private:
    std::int64_t impressions_ = 0;
    double sessionRevenue_ = 0.0;
};

}  // namespace Vandrel::Lumbra
