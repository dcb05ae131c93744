// The embedded square in a test host (a scene object, a render texture and a raw image that
// shows it), fed by the local ad server's "video" queue. While a square plays, waits for the
// server leave the frames alone (DrainUntil), so a video moves only when a test steps it; the wait before a delayed next
// video is the test's own, completed from a thread of its own as the engine's timer would.
#include "publisher/crosspromo/EmbeddedSquare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThread.h"
#include "engine/log/Debug.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"
#include "engine/video/VideoPlayer.h"
#include "publisher/crosspromo/DefaultImpressionTarget.h"
#include "tests/publisher/crosspromo/CrossPromoFixture.h"

namespace Mirelo::CrossPromo {
namespace {

// Drives a square through show, creative changes, clicks, hiding and disposal, and checks the
// order in which it raises its events. Start brings the service up, Square fetches a ready ad, and
// Observe must subscribe before Show so that the first "shown" is recorded. Handlers append plain
// strings to one shared list, and Take empties that list, so an expectation covers what happened
// since the previous Take. Impressions and clicks are checked apart from this, by the requests the
// local server has counted. Tests wait for the next video before stepping to the end of the
// current one, because a square with nothing ready hides instead.
constexpr const char* TowerStack = "com.vandrel.towerstack";
constexpr const char* ColorSort = "com.vandrel.colorsort";
constexpr const char* ParkingJam = "com.vandrel.parkingjam";

class EmbeddedSquareTest : public Testing::CrossPromoFixture {
protected:
    EmbeddedSquareTest() {
        server.SetCatalogue(engine::testing::AdServer::EmbeddedSquareCatalogue());
        // The delay function only records the request and returns an unfinished task, so no real
        // time passes. The square's wait stays open until CompleteDelays sets its result.
        EmbeddedSquare::SetDelayFunction([this](double seconds) {
            std::lock_guard lock(delayMutex);
            delaysAsked.push_back(seconds);
            pendingDelays.emplace_back();
            return pendingDelays.back().GetTask();
        });
        hostObject = engine::SceneObject::Create("Square host");
        image = hostObject->AddComponent<engine::UIRawImage>();
        // Counts only impressions whose first tracking address is not empty. Parking Jam has none
        // and is reported as a display event, so counting it would make TearDown wait for an
        // "/imp/" request that does not come. The counter is atomic, so the count holds whichever
        // thread raises the event.
        impressionSubscription = DefaultImpressionTarget::Impression.Add([this](const DisplayedAdInfo& info) {
            const auto& urls = info.impressionTrackingUrls;
            if (urls && !urls->empty() && !urls->front().empty()) ++impressionsStarted;
        });
    }
    ~EmbeddedSquareTest() override {
        // Both the subscription and the delay function capture this fixture and are registered
        // statically, so they outlive it unless they are removed here.
        DefaultImpressionTarget::Impression.Remove(impressionSubscription);
        EmbeddedSquare::SetDelayFunction(nullptr);
    }
    // Every impression a test started has reached the server before the server goes, so none
    // is still retrying into the next test.
    void TearDown() override {
        // The comparison is "at least" because one impression may take several requests when an
        // attempt fails. The result is ignored: after two seconds the teardown goes on without
        // failing the test.
        DrainUntil([&] { return ImpressionRequests() >= impressionsStarted.load(); }, std::chrono::seconds(2));
        // A condition that stays false turns DrainUntil into a fixed pause, here 20 ms in which
        // answers that have just arrived can still run their main-thread work before the base
        // fixture shuts down.
        DrainUntil([] { return false; }, std::chrono::milliseconds(20));
        CrossPromoFixture::TearDown();
    }
    std::size_t ImpressionRequests() {
        std::size_t count = 0;
        // rfind with position 0 can match only at the start, which makes it a prefix test:
        // "/imp/3" counts, "/api/event" does not.
        for (const auto& request : server.http().Requests()) count += request.path.rfind("/imp/", 0) == 0 ? 1 : 0;
        return count;
    }

    // Waits for the server and the downloads without running frames.
    bool DrainUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::MainThread::Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Whether the app's video is on local storage. Asking the queue for its next creative would
    // move the queue on, so the waits look at the elements instead.
    bool VideoReady(const std::string& appId) {
        auto queue = Service().embeddedSquareController().QueueFor("default");
        if (!queue) return false;
        for (const auto& element : queue->queue()) {
            if (element->internalIdentifier == appId) return element->ContentAssetReady();
        }
        return false;
    }
    // The next square of the "video" queue once the first video is downloaded (frames run
    // meanwhile: the connector's start waits for the stand-ins).
    std::shared_ptr<EmbeddedSquare> Square() {
        EXPECT_TRUE(Pump([&] { return VideoReady(TowerStack); }));
        return std::dynamic_pointer_cast<EmbeddedSquare>(Service().GetAd(AdUnit::EmbeddedSquare));
    }
    // On return the first "shown" is already in the list, since Show on the main thread raises it
    // before returning. Tests that care only about later events call Take first.
    std::shared_ptr<EmbeddedSquare> StartAndShow() {
        Start({}, std::string(Testing::AdvertisingIdConsent) + ", " + Testing::LoggerShowsEverySeverity);
        auto square = Square();
        if (!square) return nullptr;
        Observe(*square);
        square->Show(texture, hostObject, [this](EmbeddedSquare&) {
            events.push_back("hide element");
            image->SetEnabled(false);
        });
        return square;
    }
    // Starts with this click behaviour configured, shows the first square and clicks it.
    std::shared_ptr<EmbeddedSquare> ShowAndClick(EmbeddedSquareBehaviourOnClick behaviour) {
        crossPromoExtra = R"("embeddedSquareConfiguration": {"behaviourOnClick": )" +
                          std::to_string(static_cast<int>(behaviour)) + "}";
        auto square = StartAndShow();
        if (!square) return nullptr;
        Take();
        square->Click();
        return square;
    }
    void Observe(EmbeddedSquare& square) {
        // The square is captured by reference because a shared pointer held in its own handler
        // would keep it alive for good. The thread is noted beside the event so that tests can
        // check where "shown" was raised.
        square.AddShown([this, &square] {
            events.push_back("shown " + square.currentlyDisplayedAdInfo().promotedAppId);
            shownOnMain.push_back(engine::MainThread::IsCurrent());
        });
        square.AddHidden([this] { events.push_back("hidden"); });
        square.AddShowFailed([this] { events.push_back("show failed"); });
        square.AddClicked([this] { events.push_back("clicked"); });
    }
    // Waits until the app's video is downloaded.
    void WaitForNext(const std::string& appId) { EXPECT_TRUE(DrainUntil([&] { return VideoReady(appId); })) << appId; }
    // Runs the video to its end (and a second past it).
    void PlayToEnd() {
        for (int i = 0; i < 60; ++i) engine.Step(0.1f);
    }
    // Ends every pending wait on a thread of its own, as the engine's timer thread does.
    void CompleteDelays() {
        std::vector<engine::TaskCompletionSource<void>> due;
        {
            std::lock_guard lock(delayMutex);
            due.swap(pendingDelays);
        }
        std::thread timer([&] {
            for (auto& delay : due) delay.TrySetResult();
        });
        timer.join();
    }
    std::vector<std::string> Take() { return std::exchange(events, {}); }
    std::size_t Requests(const std::string& path) { return server.http().RequestCount(path); }

    engine::SceneObject* hostObject = nullptr;
    engine::UIRawImage* image = nullptr;
    // Eight by eight pixels are enough for the tests that read the colour at (4, 4), near the
    // middle.
    std::shared_ptr<engine::RenderTexture> texture = std::make_shared<engine::RenderTexture>(8, 8, 0);
    std::vector<std::string> events;
    std::vector<bool> shownOnMain;
    std::mutex delayMutex;
    std::vector<double> delaysAsked;
    std::vector<engine::TaskCompletionSource<void>> pendingDelays;
    std::atomic<std::size_t> impressionsStarted{0};
    engine::Subscription impressionSubscription;
};

TEST_F(EmbeddedSquareTest, PlaysOneCreativeAfterAnotherWithoutSoundAndHidesWhenNoneIsReady) {
    auto square = StartAndShow();
    ASSERT_NE(square, nullptr);
    engine::VideoPlayer* player = hostObject->GetComponent<engine::VideoPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player, square->videoPlayer());
    EXPECT_EQ(player->source, engine::VideoSource::Url);
    EXPECT_EQ(player->audioOutputMode, engine::VideoAudioOutputMode::None);
    EXPECT_EQ(player->targetTexture, texture);
    EXPECT_FALSE(player->isLooping);
    EXPECT_EQ(player->url, square->assetUrl());
    EXPECT_TRUE(square->isVideo());
    EXPECT_EQ(Take(), (std::vector<std::string>{std::string("shown ") + TowerStack}));

    engine.Step(0.1f);
    engine.Step(0.1f);
    const engine::Color32 early = texture->GetPixel(4, 4);
    EXPECT_EQ(early.a, 255);
    // Half a second more of video has to change at least one colour channel at the same pixel.
    // That shows frames keep reaching the texture, not just the first one.
    engine.Step(0.5f);
    const engine::Color32 later = texture->GetPixel(4, 4);
    EXPECT_FALSE(early.r == later.r && early.g == later.g && early.b == later.b);

    // The next video must be on storage before the current one ends. About 0.7 s has been played
    // here, so the 6 s that follow cross the end of Tower Stack once and leave Color Sort running.
    WaitForNext(ColorSort);
    PlayToEnd();
    EXPECT_EQ(Take(), (std::vector<std::string>{std::string("shown ") + ColorSort}));
    EXPECT_EQ(hostObject->GetComponent<engine::VideoPlayer>(), player);  // the same player
    WaitForNext(ParkingJam);
    PlayToEnd();
    EXPECT_EQ(Take(), (std::vector<std::string>{std::string("shown ") + ParkingJam}));

    // One impression for each creative shown; the one without an address is a display event.
    ASSERT_TRUE(DrainUntil([&] { return Requests("/imp/3") == 1 && Requests("/imp/8") == 1 && Requests("/api/event") == 1; }));
    EXPECT_NE(server.Requests("/api/event")[0].body.find(ParkingJam), std::string::npos);

    engine::LogCapture log;
    // With the three promoted apps installed the queue has nothing left to offer, so the end of
    // Parking Jam leads to the hide path: the caller's handler first, then "hidden", and the
    // player is gone from the host.
    Stand().packages().SetInstalled({TowerStack, ColorSort, ParkingJam});
    PlayToEnd();
    EXPECT_EQ(Take(), (std::vector<std::string>{"hide element", "hidden"}));
    EXPECT_TRUE(log.Contains("[CP] No ad is available for embedded square."));
    EXPECT_TRUE(log.Contains("[CP] Hiding embedded square."));
    EXPECT_EQ(hostObject->GetComponent<engine::VideoPlayer>(), nullptr);
    EXPECT_FALSE(image->enabled());
    EXPECT_TRUE(square->isDestroyed());
    EXPECT_EQ(shownOnMain, (std::vector<bool>{true, true, true}));
    // The total is still three after the hide, so neither looking for a next creative nor hiding
    // has reported another impression.
    EXPECT_EQ(Requests("/imp/3") + Requests("/imp/8") + Requests("/api/event"), 3u);
}

TEST_F(EmbeddedSquareTest, AClickGoesToTheStoreAndTheNextVideoFollowsOnTheMainThreadAfterTheDelay) {
    auto square = StartAndShow();
    ASSERT_NE(square, nullptr);
    Take();
    square->Click();
    EXPECT_EQ(Take(), (std::vector<std::string>{"clicked"}));
    // The delay is asked for inside Click, before the server has answered. Comparing a float with
    // the stored double is exact here because 0.5 is a power of two.
    EXPECT_EQ(delaysAsked, (std::vector<double>{0.5f}));
    ASSERT_TRUE(DrainUntil([&] { return !square->clickInProgress(); }));
    EXPECT_EQ(Requests("/click/3"), 1u);
    EXPECT_EQ(engine::Browser::openedUrls(),
              (std::vector<std::string>{"market://details?id=com.vandrel.towerstack&hl=en"}));

    WaitForNext(ColorSort);
    CompleteDelays();
    EXPECT_TRUE(Take().empty());  // the wait resumes at the main thread's next drain
    engine::MainThread::Drain();
    EXPECT_EQ(Take(), (std::vector<std::string>{std::string("shown ") + ColorSort}));
    EXPECT_EQ(shownOnMain, (std::vector<bool>{true, true}));
}

TEST_F(EmbeddedSquareTest, AShowFromAnotherThreadSetsThePlaybackUpOnTheMainThread) {
    Start();
    auto square = Square();
    ASSERT_NE(square, nullptr);
    Observe(*square);
    std::thread worker([&] { square->Show(texture, hostObject, [](EmbeddedSquare&) {}); });
    // Show has returned by the time join does, yet the host has no player. The setup is waiting in
    // the main thread's queue, and the drain below runs it without a frame.
    worker.join();
    EXPECT_EQ(hostObject->GetComponent<engine::VideoPlayer>(), nullptr);
    engine::MainThread::Drain();
    EXPECT_NE(hostObject->GetComponent<engine::VideoPlayer>(), nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{std::string("shown ") + TowerStack}));
    EXPECT_EQ(shownOnMain, (std::vector<bool>{true}));
}

TEST_F(EmbeddedSquareTest, WithDoNothingAClickLeavesTheVideoPlaying) {
    auto square = ShowAndClick(EmbeddedSquareBehaviourOnClick::DoNothing);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"clicked"}));
    ASSERT_TRUE(DrainUntil([&] { return !square->clickInProgress(); }));
    engine.Step(0.1f);
    EXPECT_TRUE(delaysAsked.empty());
    EXPECT_TRUE(square->videoPlayer()->isPlaying());
    EXPECT_EQ(square->currentlyDisplayedAdInfo().promotedAppId, TowerStack);
}

TEST_F(EmbeddedSquareTest, WithHideAClickHidesTheSquareRightAfterClicked) {
    auto square = ShowAndClick(EmbeddedSquareBehaviourOnClick::Hide);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(Take(), (std::vector<std::string>{"clicked", "hide element", "hidden"}));
    EXPECT_TRUE(delaysAsked.empty());
    EXPECT_EQ(hostObject->GetComponent<engine::VideoPlayer>(), nullptr);
    // The click still reaches the store; the hidden square only forgets it.
    ASSERT_TRUE(DrainUntil([&] { return !square->clickInProgress(); }));
    EXPECT_EQ(Requests("/click/3"), 1u);
    square->Click();
    EXPECT_TRUE(Take().empty());
}

// Only the parameter interface is added, because the fixture already derives from the test base
// class and TestWithParam would bring in a second one.
class EmbeddedSquareImmediateDelayTest : public EmbeddedSquareTest, public ::testing::WithParamInterface<float> {};

TEST_P(EmbeddedSquareImmediateDelayTest, ShowsExactlyOneNextCreativeAtOnce) {
    const float delay = GetParam();
    auto square = StartAndShow();
    ASSERT_NE(square, nullptr);
    WaitForNext(ColorSort);
    Take();
    engine::LogCapture log;
    // A delay of zero or less skips the delay function and shows the next creative before the call
    // returns. Only -1 logs the warning. The drain at the end would bring out a second "shown" if
    // one had been queued as well.
    square->DelayedNext(delay);
    EXPECT_EQ(Take(), (std::vector<std::string>{std::string("shown ") + ColorSort}));
    EXPECT_TRUE(delaysAsked.empty());
    EXPECT_EQ(log.Count(engine::LogType::Warning, "[CP] Delay has been set to be less than 0!"), delay < 0 ? 1 : 0);
    engine::MainThread::Drain();
    EXPECT_TRUE(Take().empty());
}

INSTANTIATE_TEST_SUITE_P(ZeroAndNegative, EmbeddedSquareImmediateDelayTest, ::testing::Values(0.0f, -1.0f));

TEST_F(EmbeddedSquareTest, WithoutAutomaticImpressionsEachImpressCallReportsOne) {
    Start();
    auto automatic = Square();
    ASSERT_NE(automatic, nullptr);
    automatic->Impress();  // automatic impressions on: nothing until shown, and nothing extra after
    automatic->Show(texture, hostObject, [](EmbeddedSquare&) {});
    automatic->Impress();
    ASSERT_TRUE(DrainUntil([&] { return Requests("/imp/3") == 1; }));
    automatic->Destroy();
    // Square waits for Tower Stack only, which is long since downloaded, so without this wait the
    // service could be asked before Color Sort is ready.
    WaitForNext(ColorSort);

    auto manual = Square();
    ASSERT_NE(manual, nullptr);
    manual->AutoExecuteImpression = false;
    manual->Show(texture, hostObject, [](EmbeddedSquare&) {});
    // An absence cannot be waited for, so the test drains for 150 ms to give an unwanted
    // impression time to reach the server before it checks for zero.
    DrainUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(Requests("/imp/8"), 0u);
    manual->Impress();
    manual->Impress();
    ASSERT_TRUE(DrainUntil([&] { return Requests("/imp/8") == 2; }));
    // Repeats the check on the first square after the later waits, which would have let a late
    // duplicate from its two Impress calls arrive.
    EXPECT_EQ(Requests("/imp/3"), 1u);
}

TEST_F(EmbeddedSquareTest, InManualModeTheVideoLoopsOrHidesAtItsEnd) {
    Start();
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop);
        auto square = Square();
        ASSERT_NE(square, nullptr);
        Observe(*square);
        // Both options are set before Show, since the player's looping flag is checked straight
        // afterwards.
        square->AutoDisplayNextCreation = false;
        square->LoopCreationInManualMode = loop;
        square->Show(texture, hostObject, [this](EmbeddedSquare&) { events.push_back("hide element"); });
        EXPECT_EQ(square->videoPlayer()->isLooping, loop);
        // Three rounds make 18 s, so the video passes its end more than once. A looping square
        // must still have raised "shown" a single time.
        for (int round = 0; round < 3; ++round) PlayToEnd();
        const std::string shown = "shown " + square->currentlyDisplayedAdInfo().promotedAppId;
        if (loop) {
            EXPECT_EQ(Take(), (std::vector<std::string>{shown}));
            EXPECT_TRUE(square->videoPlayer()->isPlaying());
            // A looping square does not end by itself, so it is hidden here before the next round
            // asks for another. The Take below drops the events of that hide.
            square->Hide();
        } else {
            EXPECT_EQ(Take(), (std::vector<std::string>{shown, "hide element", "hidden"}));
        }
        Take();
    }
}

TEST_F(EmbeddedSquareTest, AHiddenSquareReportsItIsDisposedAndTheMissingTargetsAreNamed) {
    Start();
    auto square = Square();
    ASSERT_NE(square, nullptr);
    Observe(*square);
    {
        engine::LogCapture log;
        square->Show();
        EXPECT_TRUE(log.Contains("Cast the ad to EmbeddedSquare"));
        // Each call lacks one argument. The call logs the parameter's name instead of throwing,
        // creates no player and raises no event, and the square stays usable: the complete Show
        // further down still works.
        square->Show(texture, hostObject, nullptr);
        square->Show(texture, nullptr, [](EmbeddedSquare&) {});
        square->Show(nullptr, hostObject, [](EmbeddedSquare&) {});
        for (const char* name : {"hideElementDisplayingAdHandler", "host", "targetTexture"}) {
            EXPECT_TRUE(log.Contains(std::string("(Parameter '") + name + "')")) << name;
        }
        EXPECT_EQ(hostObject->GetComponent<engine::VideoPlayer>(), nullptr);
        EXPECT_TRUE(Take().empty());
    }
    int handlerCalls = 0;
    square->Show(texture, hostObject, [&](EmbeddedSquare&) { ++handlerCalls; });
    square->Hide();
    Take();
    // Capturing starts after Hide, so the single error counted belongs to Destroy on a square that
    // is already disposed. The caller's hide handler is not run a second time.
    engine::LogCapture log;
    square->Destroy();
    EXPECT_EQ(log.Count(engine::LogType::Error, EmbeddedSquare::DisposedMessage), 1);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(handlerCalls, 1);
    square->Show(texture, hostObject, [&](EmbeddedSquare&) { ++handlerCalls; });
    square->Next();
    EXPECT_EQ(Take(), (std::vector<std::string>{"show failed", "show failed"}));
    EXPECT_EQ(hostObject->GetComponent<engine::VideoPlayer>(), nullptr);
}

// A click's result belongs to the creative clicked, even when it arrives after the next video
// started; and a hide while the next video waits for its delay ends the square for good.
TEST_F(EmbeddedSquareTest, ALateClickResultAndAHideDuringTheDelayLeaveTheNextCreativeAlone) {
    // Creatives that name their store page, so that a click without a redirect succeeds.
    server.ScriptQueue({{204, ""}});
    Start();
    std::vector<WaterfallEntry> entries;
    for (const auto& [number, appId] : {std::pair{3, TowerStack}, std::pair{8, ColorSort}}) {
        WaterfallEntry entry;
        entry.internalId = entry.bundleId = appId;
        entry.targetPlacement = "default";
        entry.contentAssetsUrl = {{"video", server.url("/creatives/video_" + std::to_string(number) + ".mp4")}};
        entry.storeUrl = std::string("https://store.example/") + appId;
        entry.impressionUrls = std::vector<std::string>{server.url("/imp/" + std::to_string(number))};
        entry.clickUrls = std::vector<std::string>{server.url("/click/" + std::to_string(number))};
        entries.push_back(entry);
    }
    Service().embeddedSquareController().SetWaterfallsData(entries);
    server.ScriptClick(3, "", 200);
    // The 300 ms keep the first click under way while the next video starts. The later assertion
    // that a click is in progress confirms this, so a run too slow for the overlap fails there.
    server.ScriptClickDelay(3, std::chrono::milliseconds(300));
    server.ScriptClick(8, "", 200);

    auto square = Square();
    ASSERT_NE(square, nullptr);
    Observe(*square);
    square->Show(texture, hostObject, [this](EmbeddedSquare&) { events.push_back("hide element"); });
    Take();
    square->Click();
    square->Click();  // while the first is under way: ignored
    EXPECT_EQ(Take(), (std::vector<std::string>{"clicked"}));
    WaitForNext(ColorSort);
    CompleteDelays();
    engine::MainThread::Drain();
    EXPECT_EQ(Take(), (std::vector<std::string>{std::string("shown ") + ColorSort}));
    ASSERT_TRUE(square->clickInProgress());

    ASSERT_TRUE(DrainUntil([&] { return !square->clickInProgress(); }));
    EXPECT_EQ(engine::Browser::openedUrls(), (std::vector<std::string>{std::string("https://store.example/") + TowerStack}));
    // The late answer opened Tower Stack's page while Color Sort was on screen, and the creative
    // on screen must not be marked as clicked by it. Its own click below does set the mark.
    EXPECT_FALSE(square->currentlyDisplayedAdInfo().alreadyClicked);
    square->Click();
    ASSERT_TRUE(DrainUntil([&] { return !square->clickInProgress(); }));
    EXPECT_EQ(Requests("/click/8"), 1u);
    EXPECT_TRUE(square->currentlyDisplayedAdInfo().alreadyClicked);

    // The second click waits for its delay; the square is hidden meanwhile.
    Take();
    square->Hide();
    engine::LogCapture log;
    // The wait ends after the hide. Its continuation must neither show another creative nor log an
    // error, so the drain adds nothing to the two hide events.
    CompleteDelays();
    engine::MainThread::Drain();
    EXPECT_EQ(Take(), (std::vector<std::string>{"hide element", "hidden"}));
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
    // Two delays for three accepted or ignored clicks: one for Tower Stack, one for Color Sort,
    // and none for the click made while the first was under way.
    EXPECT_EQ(delaysAsked, (std::vector<double>{0.5f, 0.5f}));
}

TEST_F(EmbeddedSquareTest, TheControllerMakesNoSquareWithoutAReadyVideo) {
    EmbeddedSquareController controller;
    EXPECT_EQ(controller.GetAdForPlacement("default"), nullptr);  // not fed
    // With an empty answer from the server the started service also returns null, for the default
    // placement as well as for one it does not know.
    server.ScriptQueue({{204, ""}});
    Start();
    EXPECT_EQ(Service().GetAd(AdUnit::EmbeddedSquare), nullptr);
    EXPECT_EQ(Service().GetAd(AdUnit::EmbeddedSquare, "elsewhere"), nullptr);
}

}  // namespace
}  // namespace Mirelo::CrossPromo
