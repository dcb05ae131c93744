#include "services/SDKManager.h"

#include <gtest/gtest.h>

#include "engine/loop/Time.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"
#include "tests/services/ServicesFixture.h"

namespace Tavik::Core {
namespace {

class SDKManagerTest : public Testing::ServicesFixture {
protected:
    // Sums over the analytics record of the whole test, both launches included, so a total still
    // at 1 after the second launch means the event was not repeated.
    int FirstLoads() {
        int count = 0;
        for (const auto& record : Stand().analytics().Events()) count += record.name == "First_Load" ? 1 : 0;
        return count;
    }
    void ExpectTheSocialSdkAfterTheIdentifiersAnswer(std::string_view facebookNode);
};

TEST_F(SDKManagerTest, TheFirstLaunchIsCountedAndReportedOnce) {
    StartServices();
    SDKManager* manager = CreateSdkManager();
    EXPECT_TRUE(SDKManager::isFirstPlay);
    EXPECT_EQ(SDKManager::timesPlayed(), 1);
    EXPECT_EQ(FirstLoads(), 1);
    // Steps of one second cover the span in 121 frames instead of 1210.
    Run(121.0, 1.0f);
    EXPECT_FALSE(SDKManager::isFirstPlay);

    // The next launch: a new manager on the same store.
    engine::DestroyImmediate(manager->sceneObject());
    // Plays the part of the process ending: the statics are reset, so the 2 counted below has to
    // come from what the first launch stored.
    ResetStatics();
    CreateSdkManager();
    EXPECT_FALSE(SDKManager::isFirstPlay);
    EXPECT_EQ(SDKManager::timesPlayed(), 2);
    EXPECT_EQ(FirstLoads(), 1);
}

struct VersionCase {
    const char* app;
    const char* remote;
    bool review;
};

class SDKManagerVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(SDKManagerVersionTest, ReviewModeComparesVersionsPartByPart) {
    EXPECT_EQ(SDKManager::IsVersionAtLeast(GetParam().app, GetParam().remote), GetParam().review)
        << GetParam().app << " against " << GetParam().remote;
}

// Parts compare as numbers, so 1.10 is above 1.9. In 1.3.9 against 1.4 the second part decides and
// the 9 does not matter. An unreadable or empty part on either side gives false, even where the
// first part is already higher, as in 2 against 1..2.
INSTANTIATE_TEST_SUITE_P(Cases, SDKManagerVersionTest,
                         ::testing::Values(VersionCase{"1.4", "1.4", true}, VersionCase{"1.3.9", "1.4", false},
                                           VersionCase{"1.10", "1.9", true}, VersionCase{"1.4.0", "1.4", true},
                                           VersionCase{"1.4", "1.x", false}, VersionCase{"1.x", "1.0", false},
                                           VersionCase{"2", "1..2", false}));

// The start-up asks the social-network wrapper for the SDK, which starts it only once the
// advertising identifier's answer is in; the first launch's event waits for it.
void SDKManagerTest::ExpectTheSocialSdkAfterTheIdentifiersAnswer(std::string_view facebookNode) {
    Stand().advertisingId().SetReplyDelay(1.0);
    StartServices(platform::ConsentAnswer::Granted, facebookNode);
    CreateSdkManager();
    // With the frame run by CreateSdkManager this makes about 0.6 s since the manager was created,
    // short of the 1.0 s reply delay; the later 1.5 s goes past it.
    Run(0.5);
    EXPECT_FALSE(Stand().social().IsInitialized());
    EXPECT_TRUE(Stand().social().AppEvents().empty());
    Run(1.5);
    ASSERT_TRUE(Stand().social().IsInitialized());
    const auto calls = Stand().social().Calls();
    ASSERT_FALSE(calls.empty());
    // A search backwards from position 0 can match only at the very start, so this is a prefix
    // test that leaves the id open.
    EXPECT_EQ(calls.front().rfind("Init appId=", 0), 0u) << calls.front();
    EXPECT_EQ(Stand().social().AppEvents(), std::vector<std::string>{"First_Load"});
}

TEST_F(SDKManagerTest, TheSocialSdkStartsThroughTheWrapperAfterTheIdentifiersAnswer) {
    ExpectTheSocialSdkAfterTheIdentifiersAnswer("");
}

// With the wrapper's automatic start off, the start-up's request still starts it.
TEST_F(SDKManagerTest, TheStartUpsRequestStartsTheSocialSdkWhenTheWrapperWouldNot) {
    ExpectTheSocialSdkAfterTheIdentifiersAnswer(R"("facebook": {"initializeAutomatically": false})");
}

TEST_F(SDKManagerTest, ReviewModeIsReadOnceItArrivesAndAnEmptyTextLeavesItOff) {
    // Takes back the empty REVIEW_MODE that SetUp puts in place, so that the text set further down
    // is the first one this test supplies.
    Stand().analytics().ClearRemoteValueOverrides();
    SDKManager::applicationVersion = "2.0";
    StartServices();
    CreateSdkManager();
    Run(2.0);
    EXPECT_FALSE(SDKManager::reviewMode);
    engine::LogCapture log;
    Stand().analytics().SetRemoteValue("REVIEW_MODE", "1.5");
    Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>()->FetchRemoteConfig();
    Run(2.0);
    EXPECT_TRUE(SDKManager::reviewMode);
    EXPECT_EQ(log.Count(engine::LogType::Log, "Review mode: 1.5"), 1);
}

TEST_F(SDKManagerTest, AnEmptyReviewTextIsFinal) {
    SDKManager::applicationVersion = "2.0";
    StartServices();
    // Capturing starts before the manager exists, so a line logged during its first frame is
    // counted too.
    engine::LogCapture log;
    CreateSdkManager();
    Run(3.0);
    EXPECT_FALSE(SDKManager::reviewMode);
    EXPECT_EQ(log.Count(engine::LogType::Log, "Review mode: "), 1);
}

TEST_F(SDKManagerTest, TheGameTimeCounterStopsWithTheTimeScale) {
    StartServices();
    CreateSdkManager();
    Run(3.05);
    const int counted = SDKManager::timeInGame();
    EXPECT_GE(counted, 2);
    engine::Time::SetTimeScale(0.0f);
    Run(5.0);
    EXPECT_EQ(SDKManager::timeInGame(), counted);
    // The scale is a static engine setting, not the fixture's, so it is put back for later tests.
    // A failed EXPECT does not leave the test, so this line is still reached.
    engine::Time::SetTimeScale(1.0f);
}

}  // namespace
}  // namespace Tavik::Core
