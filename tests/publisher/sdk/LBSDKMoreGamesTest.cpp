// LBSDK::ShowMoreGames: the more-games page fed by the tests' waterfall source from the local ad
// server, shown with the banner stepping aside, and the failures the game never sees.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/log/Debug.h"
#include "publisher/crosspromo/CrossPromoService.h"
#include "publisher/crosspromo/MoreGames.h"
#include "publisher/sdk/CrossPromoAds.h"
#include "publisher/sdk/LBSDK.h"
#include "tests/publisher/sdk/SdkFixture.h"
#include "tests/support/AdServer.h"
#include "tests/support/TestWaterfallSource.h"

namespace Vandrel::Lumbra {
namespace {

using Mirelo::CrossPromo::Testing::TestWaterfallFeed;
using Mirelo::CrossPromo::Testing::TestWaterfallSource;

class LBSDKMoreGamesTest : public Testing::SdkFixture {
protected:
    void TearDown() override {
        CrossPromoAds::Reset();
        SdkFixture::TearDown();
        TestWaterfallSource::SetFeed({});
    }

    // The facade over a core whose cross-promotion service is fed the server's more-games page;
    // returns once the page is downloaded.
    void StartFed() {
        PackagePropertyList("");
        TestWaterfallSource::SetFeed(TestWaterfallFeed::FromServer(server));
        Stand().consent().SetAnswer("4aewwI226", platform::ConsentAnswer::Granted);
        StartCore(ConfigWith(std::string(kLegalConsentNode) + R"(, "CrossPromo": {"waterfallsSource": ")" +
                             TestWaterfallSource::TypeName + "\"}"));
        LBSDK::StartLBSDK();
        Run(1.0);
        auto* service = Mirelo::Core::GetService<Mirelo::CrossPromo::CrossPromoService>();
        ASSERT_NE(service, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (service->moreGamesController().hostHtmlLocalPathValue().rfind("http", 0) == 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            Run(0.05, 0.05f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    platform::CrossPromotionWebView& View() { return Stand().crossPromotion().moreGames(); }

    engine::testing::AdServer server;
};

TEST_F(LBSDKMoreGamesTest, TheBannerStepsAsideWhileThePageIsOnScreen) {
    StartFed();
    LBSDK::ShowBanner();
    Run(0.5);
    ASSERT_TRUE(Stand().mediation().isBannerDisplayed());

    // A view that fails to open: logged, nothing reaches the game, and the next show goes ahead.
    View().FailCalls("ShowMoreGames");
    engine::LogCapture log;
    EXPECT_NO_THROW(LBSDK::ShowMoreGames());
    EXPECT_TRUE(log.Contains("Could not show More Games."));
    EXPECT_TRUE(Stand().mediation().isBannerDisplayed());
    View().FailCalls("ShowMoreGames", false);

    View().ClearCalls();
    LBSDK::ShowMoreGames();
    EXPECT_EQ(View().CallNames(), (std::vector<std::string>{"SetAdEventListener", "ShowMoreGames"}));
    Run(0.5);  // the view reports the page shown
    EXPECT_FALSE(Stand().mediation().isBannerDisplayed());

    ASSERT_TRUE(View().CloseByPlayer(false));
    Run(0.5);
    EXPECT_TRUE(Stand().mediation().isBannerDisplayed());
}

TEST_F(LBSDKMoreGamesTest, ADestroyedAdIsLoggedAndForgottenRatherThanThrown) {
    PackagePropertyList("");
    StartServices();
    LBSDK::StartLBSDK();
    Run(0.2);
    auto destroyed = std::make_shared<Mirelo::CrossPromo::MoreGames>();
    destroyed->Destroy();
    CrossPromoAds::AdSource() = [destroyed](Mirelo::CrossPromo::AdUnit) { return destroyed; };
    engine::LogCapture log;
    EXPECT_NO_THROW(LBSDK::ShowMoreGames());
    EXPECT_TRUE(log.Contains(Mirelo::CrossPromo::MoreGames::DestroyedMessage));
    EXPECT_EQ(LBSDK::Instance()->currentlyDisplayedMoreGames, nullptr);
}

}  // namespace
}  // namespace Vandrel::Lumbra
