/*
 * Runs the quenta waterfall source against the fixture's local ad server and checks what it asks
 * for, when it asks again and which ad units end up with something to show. A test scripts the
 * server or the settings first, because Start is what sets the query off, then pumps until a
 * condition holds. Where requests are counted exactly, Settle comes before the count, so that a
 * late extra query would still be seen. The address rules and the upgrade of the stored address
 * are checked directly on QuentaConfigNode, with no server running.
 */
#include "publisher/crosspromo/QuentaWaterfallSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "publisher/crosspromo/AdUnitControllerBase.h"
#include "tests/publisher/crosspromo/CrossPromoFixture.h"

namespace Mirelo::CrossPromo {
namespace {

using Testing::CrossPromoFixture;
using Answer = engine::testing::AdServer::Answer;

class QuentaWaterfallSourceTest : public CrossPromoFixture {
protected:
    // Looks through the service's controller rather than into the source, so true means that the
    // answer travelled all the way to the place the game asks.
    bool Fed(AdUnit unit) { return Service().GetAdUnitController(unit).IsAvailable(); }
    // Counts what reached the server, retries included.
    std::size_t Queries() { return server.Requests("/api/queue").size(); }
};

TEST_F(QuentaWaterfallSourceTest, ADeniedIdentifierIsSentAsZerosAndTheQueryGoesOutOnce) {
    limitAdTracking = true;
    Start();
    ASSERT_TRUE(Pump([&] { return Fed(AdUnit::Banner); }));
    // The banner being fed proves that one answer arrived, not that no second query is on its way;
    // settling gives such a query time to show up in the count.
    Settle();
    // Has to be an ASSERT: the next check indexes the first request.
    ASSERT_EQ(Queries(), 1u);
    EXPECT_NE(server.Requests("/api/queue")[0].body.find(R"("idfa":"00000000-0000-0000-0000-000000000000")"),
              std::string::npos);
    // One answer serves all four units, so these three are expected without any further pumping.
    EXPECT_TRUE(Fed(AdUnit::EmbeddedSquare));
    EXPECT_TRUE(Fed(AdUnit::Interstitial));
    EXPECT_TRUE(Fed(AdUnit::Rewarded));
}

// One scripted conversation with the server and what must come of it. Once the scripted answers
// are used up the server answers normally: RecoversOnTheSecondAttempt scripts a single 503, and
// its second query feeds the banner.
struct StatusCase {
    const char* name;
    std::vector<Answer> answers;
    std::size_t queries;
    // Seconds waited before each retry, so one entry fewer than the queries: three queries give
    // {3.0, 3.0}, a single query gives an empty list.
    std::vector<double> waits;
    bool fed;
    // A part of the expected log text is enough; the BadRequest case stops inside the request body
    // it quotes.
    const char* logged;
};

class QueueStatusTest : public QuentaWaterfallSourceTest, public ::testing::WithParamInterface<StatusCase> {};

// The status lines include Info ones.
using Testing::LoggerShowsEverySeverity;

// Server errors (500, 503) are tried again, up to three attempts. A 204, a 400 and a 200 whose
// body cannot be used end the matter after one query, since asking again would bring the same
// answer.
TEST_P(QueueStatusTest, RetriesOnlyWhatMaySucceedLater) {
    const StatusCase& c = GetParam();
    engine::LogCapture log;
    server.ScriptQueue(c.answers);
    Start({}, std::string(Testing::AdvertisingIdConsent) + ", " + LoggerShowsEverySeverity);
    // Waiting for "at least" lets a surplus query end the wait too; the exact count is checked
    // after settling.
    ASSERT_TRUE(Pump([&] { return Queries() >= c.queries; }));
    Settle();
    EXPECT_EQ(Queries(), c.queries);
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(Fed(AdUnit::Banner), c.fed);
    EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, QueueStatusTest,
    ::testing::Values(
        StatusCase{"ThreeServerErrors", {{500, "x"}, {500, "x"}, {500, "x"}}, 3, {3.0, 3.0}, false,
                   "[quenta] Could not fetch queue data after 3 failed attempts."},
        StatusCase{"RecoversOnTheSecondAttempt", {{503, "x"}}, 2, {3.0}, true,
                   "[quenta] Could not fetch data from server on attempt 1 of 3. Http return code: 503. Waiting 3 "
                   "seconds to retry."},
        StatusCase{"NoContent", {{204, ""}}, 1, {}, false,
                   "[quenta] queue request was successful, but no content is available for this app."},
        StatusCase{"BadRequest", {{400, R"({"error":"bad"})"}}, 1, {}, false,
                   "[quenta] Bad Request. No retry attempts will be made.\nRequest sent:{\"idfa\""},
        StatusCase{"NotJson", {{200, "{oops"}}, 1, {}, false, "[quenta] Exception during communication with server."},
        StatusCase{"NoAdUnits", {{200, R"({"app":"com.vandrel.holeio"})"}}, 1, {}, false,
                   "[quenta] Exception during communication with server."}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer is worked through unit by unit. The banner is delivered, the empty video list only
// logs, and the interstitial without "assets" stops the work, so the well-formed rewarded entry
// behind it is not delivered either. What was delivered before the stop stays, and the foreign app
// id is logged without rejecting the answer.
TEST_F(QuentaWaterfallSourceTest, UnitsAskedForAreFedInOrderUntilAnElementWithoutAssets) {
    engine::LogCapture log;
    const std::string body = R"({"app":"other.app","ad_units":{
        "banner":[{"app_id":"b.one","app_name":"B","click_url":"https://c/1","impression_url":"","app_type":"game",
                   "assets":{"standard":"https://a/b.png","ipad":"https://a/b_wide.png"}}],
        "video":[],
        "interstitial":[{"app_id":"i.one","app_name":"I","click_url":"https://c/2","impression_url":"https://i/2"}],
        "rewarded":[{"app_id":"r.one","assets":{"html":"https://a/r.html","video":"https://a/r.mp4"}}]}})";
    server.ScriptQueue({{200, body}});
    Start();
    ASSERT_TRUE(Pump([&] { return Fed(AdUnit::Banner); }));
    Settle();
    EXPECT_TRUE(log.Contains("[quenta] Queue response has a different app id than queried!. Queried: "
                             "`com.vandrel.holeio` Got: `other.app`"));
    EXPECT_TRUE(log.Contains("[quenta] Response for embedded squares was successful, but the queue is empty!"));
    EXPECT_FALSE(Fed(AdUnit::Interstitial));
    EXPECT_FALSE(Fed(AdUnit::Rewarded));

    // The banner entry: standard image, the configured host page, one (empty) impression address.
    auto& banners = dynamic_cast<AdUnitControllerBase&>(Service().GetAdUnitController(AdUnit::Banner));
    const auto& element = *banners.QueueFor("default")->queue().at(0);
    EXPECT_EQ(element.remoteContentAssetUrl, "https://a/b.png");
    EXPECT_EQ(element.creationId, "https://a/b.png");
    EXPECT_EQ(element.remoteHostAssetUrl, server.url("/test/banner.html"));
    EXPECT_EQ(element.impressionUrls, (std::vector<std::string>{""}));
    EXPECT_EQ(element.clickUrls, (std::vector<std::string>{"https://c/1"}));
}

TEST_F(QuentaWaterfallSourceTest, AUnitNotAskedForIsLeftOutOfTheQueryAndItsAnswerIgnored) {
    Start(R"("queryForBanners": false)");
    ASSERT_TRUE(Pump([&] { return Fed(AdUnit::Interstitial); }));
    // Switching banners off removes that one name and keeps the order of the other three.
    EXPECT_NE(server.Requests("/api/queue")[0].body.find(R"("ad_units":["video","interstitial","rewarded"])"),
              std::string::npos);
    EXPECT_FALSE(Fed(AdUnit::Banner));
}

// The query carries the advertising identifier: it goes to https addresses only (plain http
// only on this machine's loopback address).
TEST_F(QuentaWaterfallSourceTest, APlainHttpServerAddressIsRefused) {
    engine::LogCapture log;
    // Must be set before Start, which is when the address is checked and the query would go out.
    serviceUrl = "http://ads.example.com/";
    Start();
    // The result of Pump is not needed: if the line never appears, the next check fails and names
    // it.
    Pump([&] { return log.Contains("[quenta] Refusing to query http://ads.example.com/"); });
    EXPECT_TRUE(log.Contains("[quenta] Refusing to query http://ads.example.com/"));
    EXPECT_FALSE(Fed(AdUnit::Banner));
}

TEST(QuentaConfigNodeTest, AddressRules) {
    EXPECT_TRUE(QuentaConfigNode::IsAllowedServiceUrl("https://quenta-dev.vandrel.com/"));
    EXPECT_TRUE(QuentaConfigNode::IsAllowedServiceUrl("http://127.0.0.1:4000/"));
    EXPECT_TRUE(QuentaConfigNode::IsAllowedServiceUrl("http://localhost/"));
    EXPECT_FALSE(QuentaConfigNode::IsAllowedServiceUrl("http://quenta-dev.vandrel.com/"));
    // The host is compared as a whole: this one merely begins with the loopback digits and is a
    // different machine.
    EXPECT_FALSE(QuentaConfigNode::IsAllowedServiceUrl("http://127.0.0.1.example.com/"));
    EXPECT_FALSE(QuentaConfigNode::IsAllowedServiceUrl("ftp://127.0.0.1/"));
    EXPECT_FALSE(QuentaConfigNode::IsAllowedServiceUrl("not an address"));
    // Scheme, host and port 8443 are kept, while the old path and its query text are replaced by
    // the new path.
    EXPECT_EQ(QuentaConfigNode::WithPath("https://h.example:8443/base/path?q=1", "api/queue"),
              "https://h.example:8443/api/queue");

    QuentaConfigNode node;
    node.serviceUrl = QuentaConfigNode::RetiredServiceUrl;
    // The return value tells whether anything changed. The first call swaps the retired address
    // for the default one; the second finds nothing to replace and returns false, so repeating the
    // upgrade does no harm.
    EXPECT_TRUE(node.UpgradeVersion());
    EXPECT_EQ(node.serviceUrl, QuentaConfigNode::DefaultServiceUrl);
    EXPECT_FALSE(node.UpgradeVersion());
}

}  // namespace
}  // namespace Mirelo::CrossPromo
