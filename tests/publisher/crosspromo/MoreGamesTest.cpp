// The more-games unit fed by the tests' waterfall source from the local ad server: the page is
// downloaded, shown in the more-games view stand-in with the installed apps, and the view's
// events (raised by the stand-in or by the test) reach the ad.
#include "publisher/crosspromo/MoreGames.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/device/JavaBridge.h"
#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIElementTree.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/crosspromo/FullScreenHideMoreGamesMock.h"
#include "tests/publisher/crosspromo/CrossPromoFixture.h"
#include "tests/support/TestWaterfallSource.h"

namespace Mirelo::CrossPromo {
namespace {

using Testing::TestWaterfallFeed;
using Testing::TestWaterfallSource;

constexpr const char* TowerStack = "com.vandrel.towerstack";
constexpr const char* ParkingJam = "com.vandrel.parkingjam";

// Starts the service on a feed chosen by the test and gives short access to the controller, the
// view and the ad. Handlers write the ad's events into one list, which a test empties with Take
// after each step.
class MoreGamesTest : public Testing::CrossPromoFixture {
protected:
    // The feed is static, so it has to be cleared or the next test would start with this one's
    // page and apps.
    ~MoreGamesTest() override { TestWaterfallSource::SetFeed({}); }

    void StartWith(TestWaterfallFeed feed) {
        // Set before the core starts, since the configuration names the source by type and the
        // source delivers whatever feed is there.
        TestWaterfallSource::SetFeed(std::move(feed));
        StartCore(ConfigWith(std::string(R"("CrossPromo": {"waterfallsSource": ")") + TestWaterfallSource::TypeName +
                             "\"}, " + Testing::AdvertisingIdConsent + ", " + Testing::LoggerShowsEverySeverity));
    }
    // Fed from the server; returns once the page is on local storage.
    void StartFed() {
        StartWith(TestWaterfallFeed::FromServer(server));
        // The path begins as the page's web address and is replaced by a local one when the
        // download ends, so a value that no longer starts with "http" marks the end.
        ASSERT_TRUE(Pump([&] { return Controller().hostHtmlLocalPathValue().rfind("http", 0) != 0; }));
    }
    MoreGamesController& Controller() { return Service().moreGamesController(); }
    platform::CrossPromotionWebView& View() { return Stand().crossPromotion().moreGames(); }
    std::shared_ptr<MoreGames> Ad() { return std::dynamic_pointer_cast<MoreGames>(Service().GetAd(AdUnit::MoreGames)); }
    // An ad whose events go into `events`, shown, with the view's own reports off.
    std::shared_ptr<MoreGames> Shown() {
        // Only events raised by the test are wanted here. The view's own shown report would
        // otherwise turn up in the list.
        View().SetReportEvents(false);
        auto ad = Ad();
        // Returned as null so that the calling test can stop with its own assertion.
        if (!ad) return nullptr;
        ad->AddShown([this] { events.push_back("shown"); });
        ad->AddHidden([this] { events.push_back("hidden"); });
        ad->AddShowFailed([this] { events.push_back("show failed"); });
        ad->AddClicked([this] { events.push_back("clicked"); });
        ad->Show();
        return ad;
    }
    void Raise(const std::shared_ptr<MoreGames>& ad, const std::string& eventId, const std::string& data) {
        ASSERT_TRUE(View().RaiseEvent(ad->uid(), eventId, data));
    }
    // Leaves the list empty, so each check sees just the events since the one before it.
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    std::size_t Requests(const std::string& path) { return server.http().RequestCount(path); }

    std::vector<std::string> events;
};

// An empty feed still starts the service. Asking for an ad then gives null and a logged reason,
// not an ad without a page.
TEST_F(MoreGamesTest, WithoutPageDataThereIsNoAd) {
    engine::LogCapture log;
    StartWith({});
    EXPECT_FALSE(Controller().IsAvailable());
    EXPECT_EQ(Service().GetAd(AdUnit::MoreGames), nullptr);
    EXPECT_TRUE(log.Contains("[MoreGamesController]  hostHtmlLocalPath is null, MoreGames is not available, this can "
                             "happen if MoreGames  queue failed to download"));
}

TEST_F(MoreGamesTest, TheDownloadedPageIsShownWithTheInstalledAppsAndClosedByThePlayer) {
    // The installed apps are handed to the page at Show, where they appear as numbered
    // placeholders.
    Stand().packages().SetInstalled({ParkingJam});
    StartFed();
    EXPECT_EQ(Requests("/moregames/page.html"), 1u);
    auto ad = Ad();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(Ad(), ad);  // the same ad until the page is closed
    EXPECT_TRUE(std::regex_match(ad->uid(), std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    ad->AddShown([this] { events.push_back("shown"); });
    ad->AddHidden([this] { events.push_back("hidden"); });

    ad->Show();
    const auto calls = View().Calls();
    ASSERT_EQ(View().CallNames(), (std::vector<std::string>{"SetAdEventListener", "ShowMoreGames"}));
    // The view gets the ad's id, by which its events are matched, then the page's local path, then
    // the replacements. With one app installed there is a single entry, numbered 0.
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{ad->uid(), Controller().hostHtmlLocalPathValue(),
                                                        R"({"$whitelist_0$":"com.vandrel.parkingjam"})"}));
    ASSERT_TRUE(Pump([&] { return !events.empty(); }));
    EXPECT_EQ(Take(), (std::vector<std::string>{"shown"}));
    EXPECT_TRUE(Controller().isDisplayingValue());

    engine::LogCapture log;
    // The page is already open, so the second call must not reach the view: the count stays at the
    // listener call plus the show call.
    ad->Show();
    EXPECT_TRUE(log.Contains("Calling ShowMoreGames method while it is displayed won't do anything."));
    EXPECT_EQ(View().Calls().size(), 2u);

    ASSERT_TRUE(View().CloseByPlayer(false));
    ASSERT_TRUE(Pump([&] { return !events.empty(); }));
    EXPECT_EQ(Take(), (std::vector<std::string>{"hidden"}));
    EXPECT_FALSE(Controller().isDisplayingValue());
    EXPECT_TRUE(ad->isDestroyed());
    // Closing uses the ad up, and the next request gives a fresh one. Code that keeps the old
    // pointer gets an exception from Show, not a failure event.
    auto next = Ad();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, ad);
    EXPECT_THROW(ad->Show(), InvalidOperationException);
}

TEST_F(MoreGamesTest, AFailedShowAllowsANewOneAndAnUnreadableResultChangesNothing) {
    StartFed();
    auto ad = Shown();
    ASSERT_NE(ad, nullptr);
    engine::LogCapture log;
    // A result that is neither true nor false says nothing about the page, so it is logged and the
    // displayed state stays. The next Take confirms that no event was raised.
    Raise(ad, "shown", "maybe");
    EXPECT_TRUE(log.Contains("shown error parsing parameter maybe"));
    EXPECT_TRUE(Controller().isDisplayingValue());
    // Spaces and letter case do not matter when the result is read.
    Raise(ad, "shown", " FALSE ");
    EXPECT_EQ(Take(), (std::vector<std::string>{"show failed"}));
    EXPECT_FALSE(Controller().isDisplayingValue());
    ad->Show();
    // Two calls per show, listener and page, so four after the second. The same ad can be shown
    // again because a failed show does not destroy it.
    EXPECT_EQ(View().CallNames().size(), 4u);
    Raise(ad, "shown", "True");
    EXPECT_EQ(Take(), (std::vector<std::string>{"shown"}));
}

TEST_F(MoreGamesTest, EachAppsImpressionIsExecutedOnceWhileThePageDataStays) {
    StartFed();
    auto ad = Shown();
    ASSERT_NE(ad, nullptr);
    engine::LogCapture log;
    // The first report has one known and one unknown app. The unknown one is logged and does not
    // keep the known one from being counted.
    Raise(ad, "impression", R"({"type":"impression","platformIds":["com.vandrel.towerstack","com.vandrel.unknown"]})");
    // Tower Stack is repeated and must be skipped, while Parking Jam is new. The result is one
    // request to 21 and one to 22.
    Raise(ad, "impression", R"({"type":"impression","platformIds":["com.vandrel.towerstack","com.vandrel.parkingjam"]})");
    ASSERT_TRUE(Pump([&] { return Requests("/imp/21") == 1 && Requests("/imp/22") == 1; }));
    EXPECT_TRUE(log.Contains("could not find analytics data for com.vandrel.unknown"));
    // The mark is kept with the app's entry in the controller, which is how a later report knows
    // to skip it.
    EXPECT_TRUE(Controller().adInfosValue().at(TowerStack).alreadyImpressed);

    // An empty list is logged with an empty first item, so the message must not read element 0
    // unchecked.
    Raise(ad, "impression", R"({"type":"impression","platformIds":[]})");
    EXPECT_TRUE(log.Contains("impression data count = 0 first item "));
    Raise(ad, "impression", "{not json");
    EXPECT_TRUE(log.Contains("error deserializing callback data {not json"));
    // Gives a repeated impression time to show up before the final counts.
    Settle();
    EXPECT_EQ(Requests("/imp/21"), 1u);
    EXPECT_EQ(Requests("/imp/22"), 1u);
}

TEST_F(MoreGamesTest, AClickRaisesClickedAtOnceAndWritesItsResultOnlyIntoItsOwnPageData) {
    StartFed();
    // Keeps the click unfinished for long enough to deliver new page data in the meantime.
    server.ScriptClickDelay(21, std::chrono::milliseconds(200));
    auto ad = Shown();
    ASSERT_NE(ad, nullptr);
    Take();
    engine::LogCapture log;
    Raise(ad, "click", R"({"type":"click","platformId":"com.vandrel.towerstack"})");
    EXPECT_EQ(Take(), (std::vector<std::string>{"clicked"}));  // before the click target has ended
    EXPECT_TRUE(engine::Browser::openedUrls().empty());

    // New page data while the click is under way: the click's entry stays out of it.
    TestWaterfallFeed feed = TestWaterfallFeed::FromServer(server);
    // The changed name tells the new data from the old, since the app id is the same in both.
    feed.moreGamesAdInfos[0].promotedAppName = "Tower Stack Deluxe";
    TestWaterfallSource::SetFeed(feed);
    // Changing the feed alone has no effect on a running service; this pushes it to the
    // controller.
    TestWaterfallSource::Current()->Deliver();

    ASSERT_TRUE(Pump([&] { return !engine::Browser::openedUrls().empty(); }));
    // The opened page is not the last step of a click. Settling lets its result be handled before
    // the new entry is examined.
    Settle();
    EXPECT_EQ(engine::Browser::openedUrls(),
              (std::vector<std::string>{"market://details?id=com.vandrel.towerstack&hl=en"}));
    // Looked up after the delivery, so this is the entry that the finished click could have
    // overwritten.
    const DisplayedAdInfo& info = Controller().adInfosValue().at(TowerStack);
    EXPECT_EQ(info.promotedAppName, "Tower Stack Deluxe");
    // A store opened by the tracking redirect is a false result: the app is not marked clicked.
    EXPECT_FALSE(info.alreadyClicked);

    // The app id is readable but has no entry, so there is no target to follow and the reason is
    // logged.
    Raise(ad, "click", R"({"type":"click","platformId":"com.vandrel.unknown"})");
    EXPECT_TRUE(log.Contains("Could not find click target for com.vandrel.unknown"));
    Raise(ad, "click", "{not json");
    EXPECT_TRUE(log.Contains("error deserializing callback data {not json"));
    // Of the two events since the last Take, one raised clicked; the text that cannot be parsed
    // must not be reported as a click.
    EXPECT_EQ(Take(), (std::vector<std::string>{"clicked"}));
}

TEST_F(MoreGamesTest, AFailingViewCallRaisesShowFailedAndAllowsTheNextShow) {
    StartFed();
    // Only the show call is made to fail, so the listener is already registered when the exception
    // comes.
    View().FailCalls("ShowMoreGames");
    auto ad = Ad();
    ASSERT_NE(ad, nullptr);
    int failed = 0;
    ad->AddShowFailed([&] { ++failed; });
    // The caller gets the exception and the failure event as well, both before this line ends. The
    // displayed state has to be taken back too, or every later Show would be refused as a repeat.
    EXPECT_THROW(ad->Show(), engine::JavaException);
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(Controller().isDisplayingValue());

    View().FailCalls("ShowMoreGames", false);
    ad->Show();
    EXPECT_EQ(View().CallNames().back(), "ShowMoreGames");
    EXPECT_TRUE(Controller().isDisplayingValue());
}

TEST_F(MoreGamesTest, ListenerCallsFromAWorkerThreadAreHandledOnTheMainThread) {
    StartFed();
    auto ad = Shown();
    ASSERT_NE(ad, nullptr);
    std::vector<bool> onMain;
    ad->AddShown([&] { onMain.push_back(engine::MainThread::IsCurrent()); });
    // Capturing by reference works because the thread is joined before anything it uses goes out
    // of scope.
    std::thread view([&] { View().RaiseEvent(ad->uid(), "shown", "true"); });
    view.join();
    // The worker's call has ended, but it only queued the event. Running handlers there would have
    // them touch the list from a second thread.
    EXPECT_TRUE(Take().empty());
    // Runs the queued work on this thread, where the handlers then find themselves on the main
    // thread.
    engine::MainThread::Drain();
    EXPECT_EQ(Take(), (std::vector<std::string>{"shown"}));
    EXPECT_EQ(onMain, (std::vector<bool>{true}));
}

TEST_F(MoreGamesTest, PlainHttpPagesAreFetchedAsHttpsExceptOnLoopback) {
    struct Case {
        const char* given;
        const char* fetched;
    };
    const Case cases[] = {
        {"http://content.example/more.html", "https://content.example/more.html"},
        {"HTTP://content.example/more.html", "https://content.example/more.html"},
        {"https://content.example/more.html", "https://content.example/more.html"},
        {"http://127.0.0.1:8080/more.html", "http://127.0.0.1:8080/more.html"},
        {"http://localhost/more.html", "http://localhost/more.html"},
        {"http://[::1]:81/more.html", "http://[::1]:81/more.html"},
        {"http://127.0.0.1.content.example/more.html", "https://127.0.0.1.content.example/more.html"},
    };
    // The given address is printed on failure, as the loop gives all cases the same line.
    for (const Case& c : cases) EXPECT_EQ(MoreGamesController::UpgradeToHttps(c.given), c.fetched) << c.given;

    // Until its download ends, the page is shown from its address, in the form it is fetched
    // in; an empty address changes nothing. The download (of a name that never resolves) is
    // waited for, so that nothing of it is left running when the test ends.
    engine::LogCapture log;
    // A controller of its own, so the service need not be started.
    MoreGamesController standalone;
    standalone.SetMoreGamesData("http://content.example/more.html", {});
    EXPECT_EQ(standalone.hostHtmlLocalPathValue(), "https://content.example/more.html");
    // The page set before must survive an empty address, or one bad delivery would take away a
    // page that works.
    standalone.SetMoreGamesData("", {});
    EXPECT_TRUE(log.Contains("[MoreGamesController]  empty content url !"));
    EXPECT_EQ(standalone.hostHtmlLocalPathValue(), "https://content.example/more.html");
    EXPECT_TRUE(Pump([&] { return log.Contains("Could not download asset"); }));
}

TEST_F(MoreGamesTest, APageThatCannotBeDownloadedIsShownFromItsAddress) {
    TestWaterfallFeed feed = TestWaterfallFeed::FromServer(server);
    // A path the server has no page for, so the download ends in an error.
    feed.moreGamesContentUrl = server.url("/moregames/missing.html");
    engine::LogCapture log;
    StartWith(feed);
    // Waiting for the logged error matters: before it, the web address would be there anyway and
    // would prove nothing about the fallback.
    ASSERT_TRUE(Pump([&] { return log.Contains("Could not download asset"); }));
    EXPECT_EQ(Controller().hostHtmlLocalPathValue(), server.url("/moregames/missing.html"));
    // A failed download does not make the unit unavailable, since the view can load the address
    // itself.
    ASSERT_NE(Ad(), nullptr);
}

TEST(FullScreenHideMoreGamesMockTest, ItsButtonRaisesClickedAndRemovesTheMock) {
    // Scene objects need a running engine, and this test has no fixture to create one.
    engine::Engine engine{engine::ClockMode::Manual};
    engine::SceneObject* object = engine::SceneObject::Create("More games stand-in");
    auto* document = object->AddComponent<engine::UIElementTree>();
    document->root().AddNew<engine::UIElement>("Button", "close", "Close");
    auto* mock = object->AddComponent<MockUI::FullScreenHideMoreGamesMock>();
    int clicked = 0;
    mock->Clicked.Add([&] { ++clicked; });
    // The handle can tell that its object is gone, which the raw pointers cannot. After the click
    // neither object nor document nor mock may be used.
    engine::Ref<engine::SceneObject> handle(object);
    EXPECT_TRUE(object->isPersistent());
    // The click raises the event and removes the object within the same call, so the results are
    // checked with no frame in between.
    EXPECT_TRUE(document->ClickLabel("Close"));
    EXPECT_EQ(clicked, 1);
    EXPECT_FALSE(handle);
}

}  // namespace
}  // namespace Mirelo::CrossPromo
