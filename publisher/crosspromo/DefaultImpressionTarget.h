#pragma once
// DefaultImpressionTarget: reports a shown ad by calling its impression-tracking addresses
// (HTTP GET, up to three attempts each). It handles the impression when any address answered
// with success.

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/net/HttpClient.h"
#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

class DefaultImpressionTarget : public IImpressionTarget {
public:
    static constexpr int Attempts = 3;

    // Raised once for every tracking address of an impression.
    static engine::SyncEvent<const DisplayedAdInfo&> Impression;

    std::int32_t Priority() const override { return 0; }
    void Initialize() override {}
    void Deinitialize() override {}
    engine::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) override;

private:
    static engine::Task<bool> Run(engine::HttpClient client, DisplayedAdInfo adInfo);

    engine::HttpClient httpClient;
};

}  // namespace Mirelo::CrossPromo
