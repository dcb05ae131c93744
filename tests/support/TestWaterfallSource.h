#pragma once
// TestWaterfallSource: a waterfall source for tests that feeds the units the ad-server
// connector leaves unfed: the interactive icons (entries for the "default" placement, whose
// content asset is the icon image, so the prefetcher downloads them as for every other unit)
// and the more-games unit (its page address and one displayed-ad record per listed app).
//
// A test sets the feed, names the source in the "CrossPromo" node ("waterfallsSource":
// TestWaterfallSource::TypeName) and starts the core; the feed is usually read from a local
// AdServer (FromServer), which serves the icon images, the page and the tracking addresses.
// Calling SetFeed also links this source's registration into the test program.

#include <memory>
#include <string>
#include <vector>

#include "publisher/crosspromo/AdData.h"
#include "publisher/crosspromo/CrossPromoContracts.h"

namespace engine::testing {
class AdServer;
}

namespace Mirelo::CrossPromo::Testing {

struct TestWaterfallFeed {
    // Delivered to the interactive-icons controller at the source's start (none: not fed).
    std::vector<WaterfallEntry> icons;
    // Delivered to the more-games controller when it is attached (empty: not fed).
    std::string moreGamesContentUrl;
    std::vector<DisplayedAdInfo> moreGamesAdInfos;

    // The icon list ("api/icons") and the more-games page ("api/moregames") of a local ad
    // server, read over HTTP. Throws std::runtime_error when the server does not answer them.
    static TestWaterfallFeed FromServer(const engine::testing::AdServer& server);
    // One icon entry as the source delivers it.
    static WaterfallEntry IconEntry(const std::string& appId, const std::string& appName, const std::string& iconUrl,
                                    const std::string& clickUrl, const std::string& impressionUrl);
    // One more-games record as the source delivers it.
    static DisplayedAdInfo MoreGamesAdInfo(const std::string& appId, const std::string& appName,
                                           const std::string& clickUrl, const std::string& impressionUrl);
};

class TestWaterfallSource : public IWaterfallsSource, public IMoreGamesWaterfallSource {
public:
    static constexpr const char* TypeName = "Mirelo.CrossPromo.Testing.TestWaterfallSource";

    // What every source started from now on delivers.
    static void SetFeed(TestWaterfallFeed feed);
    static TestWaterfallFeed Feed();
    // The source that started last and has not stopped; none otherwise.
    static TestWaterfallSource* Current();

    ~TestWaterfallSource() override;

    void Initialize(ControllerFunction controllers) override;
    void Deinitialize() override;
    engine::Task<std::shared_ptr<IAdSignature>> GetSkAdNetworkSignatureAsync(const std::string& promotedAppId,
                                                                            AdUnit adUnit,
                                                                            std::uint16_t fidelityType) override;
    void AttachMoreGamesController(IMoreGamesController* controller) override;

    // Delivers the current feed again to the controllers it has.
    void Deliver();
    // How many times the icons were delivered.
    int iconDeliveries() const { return iconDeliveries_; }
    int moreGamesDeliveries() const { return moreGamesDeliveries_; }

private:
    void DeliverIcons();
    void DeliverMoreGames();

    ControllerFunction controllers_;
    IMoreGamesController* moreGames_ = nullptr;
    int iconDeliveries_ = 0;
    int moreGamesDeliveries_ = 0;
};

}  // namespace Mirelo::CrossPromo::Testing
