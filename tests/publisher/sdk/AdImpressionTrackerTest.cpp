/*
 * Reports ad revenue to AdImpressionTracker and checks which revenue floors are announced to
 * analytics, the social SDK and the attribution provider. The tracker adds each impression to a
 * lifetime total, and each receiver has its own ladder of floors, announced as the total passes
 * them. The total is kept as text in the preference store, which is how a second tracker picks up
 * where the first one stopped. The remote white and black lists are checked apart from this,
 * through static functions that need no running SDK.
 */
#include "publisher/sdk/AdImpressionTracker.h"

#include <gtest/gtest.h>

#include "engine/storage/PreferenceStore.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"
#include "publisher/sdk/DeviceSdks.h"
#include "tests/publisher/sdk/SdkFixture.h"

namespace Vandrel::Lumbra {
namespace {

class AdImpressionTrackerTest : public Testing::SdkFixture {
protected:
    // The core with remote values loaded and the social SDK up; a tracker on its own object.
    AdImpressionTracker* Start(std::vector<std::pair<std::string, std::string>> remote = {}) {
        // Remote values must be in place before the services start and fetch them, and the fetch,
        // the social SDK and the 1.5 seconds of running come before Initialize, so that the
        // tracker starts with everything it reports to already up.
        for (auto& [key, value] : remote) Stand().analytics().SetRemoteValue(key, value);
        StartServices();
        Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>()->FetchRemoteConfig();
        SocialSdk::Init();
        Run(1.5);
        // Backend() hands out a reference to the provider's static pointer; assigning to it sends
        // attribution events to this fixture's own list.
        AppsFlyerProvider::Backend() = &attribution;
        auto* tracker = engine::SceneObject::Create("AdImpressionTracker")->AddComponent<AdImpressionTracker>();
        tracker->Initialize();
        return tracker;
    }
    // Keeps the order of the events and drops those without the revenue prefix. Calling rfind with
    // position 0 looks at the start of the name alone, so it works as a "starts with" test.
    std::vector<std::string> AnalyticsRevenueEvents() {
        std::vector<std::string> names;
        for (const auto& record : Stand().analytics().Events()) {
            if (record.name.rfind("ad_revenue_", 0) == 0) names.push_back(record.name);
        }
        return names;
    }
    // The same filter for the social SDK; it drops the general "AdImpression" event that comes
    // ahead of the floors.
    std::vector<std::string> SocialRevenueEvents() {
        std::vector<std::string> names;
        for (const auto& name : Stand().social().AppEvents()) {
            if (name.rfind("ad_revenue_", 0) == 0) names.push_back(name);
        }
        return names;
    }
    Testing::ScriptedAttribution attribution;
};

TEST_F(AdImpressionTrackerTest, AFirstImpressionOfAQuarterDollarPassesTwoFloorsOnEachLadder) {
    AdImpressionTracker* tracker =
        Start({{"FB_TRACKING_IMPRESSION", "TRUE"}, {"AF_TRACKING_IMPRESSION", "TRUE"}, {"FB_TRACKING_AD_IMPRESSION", "true"}});
    // 0.25 lies above 0.1 and 0.2 but below 0.3: two events on the analytics ladder, two on the
    // social one, and a purchase of 0.10 USD for each social floor passed.
    tracker->TrackImpression("IronSource", 0.25);
    EXPECT_EQ(AnalyticsRevenueEvents(), (std::vector<std::string>{"ad_revenue_over_0_1", "ad_revenue_over_0_2"}));
    EXPECT_EQ(SocialRevenueEvents(), (std::vector<std::string>{"ad_revenue_0_10_usd", "ad_revenue_0_20_usd"}));
    EXPECT_EQ(Stand().social().Purchases(), (std::vector<std::string>{"0.10 USD", "0.10 USD"}));
    EXPECT_TRUE(attribution.events.empty());  // its first floor above 0 is 0.3
    EXPECT_EQ(Stand().social().AppEvents().front(), "AdImpression");

    // The total is now 0.25 + 0.8 = 1.05. One impression may pass several floors, and each is
    // announced in rising order. The attribution ladder is coarser and has no event for 0.6, 0.8
    // or 0.9.
    tracker->TrackImpression("IronSource", 0.8);
    EXPECT_EQ(attribution.events,
              (std::vector<std::string>{"ad_revenue_over_0_3", "ad_revenue_over_0_4", "ad_revenue_over_0_5", "ad_revenue_over_0_7",
                                        "ad_revenue_over_1"}));
    EXPECT_EQ(AnalyticsRevenueEvents().back(), "ad_revenue_over_1");
    EXPECT_EQ(SocialRevenueEvents().back(), "ad_revenue_1_00_usd");
    EXPECT_EQ(Stand().social().Purchases().size(), 10u);  // floors 0.1 to 1.0: one dollar
}

TEST_F(AdImpressionTrackerTest, EqualityPassesOnlyTheSocialLadderAndTheTotalSurvivesARestart) {
    AdImpressionTracker* tracker = Start();
    // A total of exactly 0.5 reaches the social floor of 0.5, while the analytics ladder wants
    // more than the floor and stops at 0.4.
    tracker->TrackImpression("IronSource", 0.5);
    EXPECT_EQ(SocialRevenueEvents().back(), "ad_revenue_0_50_usd");
    EXPECT_EQ(AnalyticsRevenueEvents().back(), "ad_revenue_over_0_4");
    EXPECT_EQ(engine::PreferenceStore::Current().GetString(AdImpressionTracker::LifetimeRevenueKey), "0.5");

    // The next start counts the 0.5 floors as passed: they are never reported.
    auto* restarted = engine::SceneObject::Create("Again")->AddComponent<AdImpressionTracker>();
    // A second tracker in the same process plays the restart: all it knows of the first is the
    // stored text.
    restarted->Initialize();
    EXPECT_DOUBLE_EQ(restarted->lifetimeRevenue, 0.5);
    // Counted in steps of 0.1, so 0.5 means that five floors are behind it.
    EXPECT_EQ(restarted->actualFloor, 5);
    // The total becomes 0.6. That is above 0.5, but this floor was counted as passed at the start,
    // and 0.6 is not above 0.6, so analytics hears nothing new.
    restarted->TrackImpression("IronSource", 0.1);
    EXPECT_EQ(AnalyticsRevenueEvents().back(), "ad_revenue_over_0_4");
    EXPECT_DOUBLE_EQ(restarted->lifetimeRevenue, 0.6);
}

struct ListCase {
    const char* name;
    const char* source;
    const char* whitelist;
    const char* blacklist;
    bool listed;
};

class AdImpressionTrackerListTest : public ::testing::TestWithParam<ListCase> {};

// A source counts as listed when the whitelist is empty or names it, and the blacklist does not.
// Being on both lists therefore means no. Blanks around the names and a trailing comma do no harm,
// but upper and lower case must match.
TEST_P(AdImpressionTrackerListTest, WhiteAndBlackListsFromRemoteText) {
    const ListCase& c = GetParam();
    std::set<std::string> whitelist, blacklist;
    Mirelo::RemoteConfigValues values{{"W", c.whitelist}, {"B", c.blacklist}};
    // The same reader fills both sets; the key alone decides which remote text is used.
    AdImpressionTracker::ReadWhitelist(whitelist, "W", values);
    AdImpressionTracker::ReadWhitelist(blacklist, "B", values);
    EXPECT_EQ(AdImpressionTracker::IsWhitelisted(c.source, whitelist, blacklist), c.listed);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdImpressionTrackerListTest,
                         ::testing::Values(ListCase{"BothEmpty", "organic", "", "", true},
                                           ListCase{"OnTheWhitelist", "googleads", " googleads , unity,", "", true},
                                           ListCase{"NotOnTheWhitelist", "organic", "googleads", "", false},
                                           ListCase{"OnBoth", "googleads", "googleads", "googleads", false},
                                           ListCase{"OtherCase", "GoogleAds", "googleads", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdImpressionTrackerTest, AnUnreadableStoredTotalIsKeptAsideAndTheRunStartsFromZero) {
    // Stored before Start, because Initialize reads the total there.
    engine::PreferenceStore::Current().SetString(AdImpressionTracker::LifetimeRevenueKey, "1,5x");
    engine::LogCapture log;
    AdImpressionTracker* tracker = Start();
    EXPECT_DOUBLE_EQ(tracker->lifetimeRevenue, 0.0);
    // The original text moves to a key of its own, so that saving the new total under the usual
    // key cannot wipe it out.
    EXPECT_EQ(engine::PreferenceStore::Current().GetString("LB_LIFETIME_REVENUE.unreadable"), "1,5x");
    EXPECT_TRUE(log.Contains("unreadable"));
}

}  // namespace
}  // namespace Vandrel::Lumbra
