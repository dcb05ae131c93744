#include "publisher/sdk/AnalyticsTracker.h"

#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "engine/render/Screen.h"
#include "tests/publisher/sdk/SdkFixture.h"
#include "tests/support/LoopbackServer.h"

namespace Vandrel::Lumbra {
namespace {

class AnalyticsTrackerTest : public Testing::SdkFixture {
protected:
    int Count(const std::string& name) {
        int count = 0;
        for (const auto& record : Stand().analytics().Events()) count += record.name == name ? 1 : 0;
        return count;
    }
    // Frames until `done` holds: the probe's reply comes from a real server.
    bool RunUntil(const std::function<bool()>& done) {
        return engine::Engine::Current()->RunUntil(done, 20000, 0.01f);
    }
    engine::testing::LoopbackServer server;
};

TEST_F(AnalyticsTrackerTest, AFailureIsReportedOnlyAfterTheProbeSucceeds) {
    server.Route("GET", "/probe", engine::testing::LoopbackReply{200, "ok"});
    PackagePropertyList(Testing::Entry("connectivity_probe_url", server.url("/probe")));
    StartServices();
    LBSDK::StartLBSDK();
    LBSDK::TrackNoRewardedVideo("rv_revive");
    EXPECT_EQ(Count("ad_fail"), 0);  // not before the end of the frame and the probe's reply
    ASSERT_TRUE(RunUntil([&] { return Count("ad_fail") == 1; }));
    EXPECT_EQ(server.RequestCount("/probe"), 1u);
}

TEST_F(AnalyticsTrackerTest, NoFailureIsReportedWhileTheProbeFails) {
    server.Route("GET", "/probe", engine::testing::LoopbackReply{503, "down"});
    PackagePropertyList(Testing::Entry("connectivity_probe_url", server.url("/probe")));
    StartServices();
    LBSDK::StartLBSDK();
    // The capture must exist before the call, since the log line is the sign that the probe's
    // answer was handled. Only after it does a count of zero mean that the failure was dropped and
    // is not just pending.
    engine::LogCapture log;
    LBSDK::TrackNoRewardedVideo("rv_revive");
    ASSERT_TRUE(RunUntil([&] { return log.Contains("No internet connection"); }));
    EXPECT_EQ(Count("ad_fail"), 0);
}

TEST_F(AnalyticsTrackerTest, DisplaysAndFillsAreReportedButBannersNever) {
    PackagePropertyList("");
    StartServices();
    LBSDK::StartLBSDK();
    AnalyticsTracker* tracker = LBSDK::Instance()->analyticsTracker.Get();
    tracker->TrackDisplay(AdType::rewarded, "revive");
    tracker->TrackDisplay(AdType::interstitial, "level_end");
    tracker->TrackDisplay(AdType::banner, "bottom");
    tracker->TrackFill(AdType::banner);
    // Three displays give two "ad" records because the banner's is left out, and the banner fill
    // leaves "ad_fill" at zero.
    EXPECT_EQ(Count("ad"), 2);
    EXPECT_EQ(Count("ad_video"), 1);
    EXPECT_EQ(Count("ad_fill"), 0);
}

TEST_F(AnalyticsTrackerTest, APhoneIsReportedOncePerInstall) {
    // The diagonal is the pixel diagonal over the density: about 2203 / 440 = 5.0 inches here, and
    // 2560 / 264 = 9.7 inches for the next screen, on either side of the 7 inch limit.
    EXPECT_LT(AnalyticsTracker::ScreenDiagonalInches(1080, 1920, 440, 440), 7.0);
    EXPECT_GE(AnalyticsTracker::ScreenDiagonalInches(1536, 2048, 264, 264), 7.0);
    PackagePropertyList("");
    StartServices();
    LBSDK::StartLBSDK();
    // Runs the provider check by hand after the facade's start; the count below must still be one.
    LBSDK::Instance()->CheckAndInitProviders();
    EXPECT_EQ(Count("no_tablet"), 1);
}

}  // namespace
}  // namespace Vandrel::Lumbra
