// The tests' waterfall source, fed from the local ad server: icon entries reach the icons
// controller and their images are prefetched; the more-games page reaches the more-games
// controller.

#include "tests/support/TestWaterfallSource.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "publisher/crosspromo/InteractiveIconsController.h"
#include "tests/publisher/crosspromo/CrossPromoFixture.h"

namespace Mirelo::CrossPromo::Testing {
namespace {

// Takes the place of the more-games controller and keeps what it was last given; a further
// delivery would overwrite both fields.
struct RecordingMoreGames : IMoreGamesController {
    void SetMoreGamesData(const std::string& contentUrl, const std::map<std::string, DisplayedAdInfo>& adInfos) override {
        this->contentUrl = contentUrl;
        this->adInfos = adInfos;
    }
    std::string contentUrl;
    std::map<std::string, DisplayedAdInfo> adInfos;
};

class TestWaterfallSourceTest : public CrossPromoFixture {
protected:
    // The feed is static and outlives the fixture, so it is emptied here. Otherwise the next test
    // would start with addresses of this test's server.
    void TearDown() override {
        CrossPromoFixture::TearDown();
        TestWaterfallSource::SetFeed({});
    }
};

// The feed has to be in place before StartCore, because the source named in the configuration is
// created and delivers its icons during that call.
TEST_F(TestWaterfallSourceTest, FeedsTheIconsFromTheServerAndTheirImagesArePrefetched) {
    TestWaterfallSource::SetFeed(TestWaterfallFeed::FromServer(server));
    StartCore(ConfigWith(std::string(R"("CrossPromo": {"waterfallsSource": ")") + TestWaterfallSource::TypeName +
                         "\"}, " + AdvertisingIdConsent));
    // Shows that the type name in the configuration really led to this source being created.
    ASSERT_NE(TestWaterfallSource::Current(), nullptr);
    EXPECT_EQ(TestWaterfallSource::Current()->iconDeliveries(), 1);

    auto queue = Service().interactiveIconsController().QueueFor("default");
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->queue().size(), 3u);
    EXPECT_EQ(queue->queue()[0]->internalIdentifier, "com.vandrel.towerstack");
    EXPECT_EQ(queue->queue()[0]->remoteContentAssetUrl, server.url("/creatives/icon_11.png"));
    // The icon entries are there as soon as the core has started, but their images load
    // afterwards, so the first one is waited for.
    ASSERT_TRUE(Pump([&] { return queue->queue()[0]->ContentAssetReady(); }));
    EXPECT_EQ(server.Requests("/creatives/icon_11.png").size(), 1u);
    // The connector's queue query is never made: this source reads the server's icon list.
    EXPECT_TRUE(server.Requests("/api/queue").empty());
}

// An icon entry added to the catalogue shows up in neither body: the queue answer keeps its four
// units, and the icon list does not name the new app.
TEST_F(TestWaterfallSourceTest, TheQueueQueryNeverAnswersIcons) {
    auto catalogue = server.catalogue();
    catalogue.push_back({"icon", "com.vandrel.wordhunt", "Word Hunt", "game", true, 30});
    server.SetCatalogue(catalogue);
    // The ordered variant keeps the keys as the server wrote them; plain nlohmann::json would sort
    // them and put "video" last.
    const auto body = nlohmann::ordered_json::parse(server.QueueBody("com.vandrel.hole"));
    std::vector<std::string> units;
    for (const auto& [unit, elements] : body.at("ad_units").items()) units.push_back(unit);
    EXPECT_EQ(units, (std::vector<std::string>{"banner", "video", "interstitial", "rewarded"}));
    EXPECT_EQ(server.IconsBody().find("com.vandrel.wordhunt"), std::string::npos);
}

TEST_F(TestWaterfallSourceTest, DeliversTheMoreGamesPageWithOneRecordPerApp) {
    TestWaterfallSource::SetFeed(TestWaterfallFeed::FromServer(server));
    TestWaterfallSource source;
    RecordingMoreGames moreGames;
    // Attaching delivers at once, so the checks below need no pumping and the source can be tested
    // without starting the core.
    source.AttachMoreGamesController(&moreGames);

    EXPECT_EQ(moreGames.contentUrl, server.url("/moregames/page.html"));
    ASSERT_EQ(moreGames.adInfos.size(), 2u);
    const DisplayedAdInfo& parkingJam = moreGames.adInfos.at("com.vandrel.parkingjam");
    EXPECT_EQ(parkingJam.promotedAppId, "com.vandrel.parkingjam");
    // The tracking lists are held indirectly, hence the dereference; the app's own click and
    // impression addresses must each be the sole entry.
    EXPECT_EQ(*parkingJam.clickTrackingUrls, std::vector<std::string>{server.url("/click/22")});
    EXPECT_EQ(*parkingJam.impressionTrackingUrls, std::vector<std::string>{server.url("/imp/22")});
    EXPECT_EQ(source.moreGamesDeliveries(), 1);
}

}  // namespace
}  // namespace Mirelo::CrossPromo::Testing
