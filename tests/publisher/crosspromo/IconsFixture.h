#pragma once
// The cross-promotion core fed with interactive icons by the tests' waterfall source from the
// local ad server. NextIcon waits until the entry the icons queue stands at has its image (the
// prefetcher fetches one entry ahead, as for every unit) and asks the service for an icon.

#include <string>
#include <vector>

#include "publisher/crosspromo/InteractiveIcon.h"
#include "publisher/crosspromo/InteractiveIconsController.h"
#include "tests/publisher/crosspromo/CrossPromoFixture.h"
#include "tests/support/TestWaterfallSource.h"

namespace Mirelo::CrossPromo::Testing {

using engine::testing::AdServerApp;
using InteractiveIcons::InteractiveIcon;

inline const AdServerApp kTower{"com.vandrel.towerstack", "Tower Stack", 11};
inline const AdServerApp kColor{"com.vandrel.colorsort", "Color Sort", 12};
inline const AdServerApp kParking{"com.vandrel.parkingjam", "Parking Jam", 13};

class IconsFixture : public CrossPromoFixture {
protected:
    void TearDown() override {
        CrossPromoFixture::TearDown();
        TestWaterfallSource::SetFeed({});
    }

    // Serves `icons` and feeds them through the test source.
    void StartWithIcons(const std::vector<AdServerApp>& icons) {
        server.SetIcons(icons);
        TestWaterfallSource::SetFeed(TestWaterfallFeed::FromServer(server));
        StartCore(ConfigWith(std::string(R"("CrossPromo": {"waterfallsSource": ")") + TestWaterfallSource::TypeName +
                             "\"}, " + AdvertisingIdConsent));
        ASSERT_NE(Service().interactiveIconsController().QueueFor("default"), nullptr);
    }
    // The next icon once the entry the queue stands at has its image (the prefetcher fetches
    // one entry ahead, as for every unit).
    std::shared_ptr<InteractiveIcon> NextIcon() {
        auto queue = Service().interactiveIconsController().QueueFor("default");
        const auto& elements = queue->queue();
        const auto& element = elements[static_cast<std::size_t>(queue->currentAdIndex()) % elements.size()];
        EXPECT_TRUE(Pump([&] { return element->ContentAssetReady() || element->DownloadFailed(); }));
        return Service().GetAd<InteractiveIcon>();
    }
};

}  // namespace Mirelo::CrossPromo::Testing
