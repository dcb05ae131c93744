// The three ad mechanisms over a scripted adapter and scripted cross-promotion ads: which kind
// of ad each show gets under the remote intervals, caps and pre-fill delays, the fallback, and
// the banner slot's turns.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "publisher/sdk/BannerMechanism.h"
#include "publisher/sdk/CrossPromoAds.h"
#include "publisher/sdk/IAdsProvider.h"
#include "publisher/sdk/InterstitialMechanism.h"
#include "publisher/sdk/LBSDK.h"
#include "publisher/sdk/RewardedMechanism.h"
#include "tests/publisher/sdk/SdkFixture.h"

namespace Vandrel::Lumbra {
namespace {

using Mirelo::CrossPromo::AdUnit;
using Mirelo::CrossPromo::IAd;

// A cross-promotion ad that records what was done to it; the test raises its events.
class FakeAd : public IAd, public Mirelo::CrossPromo::IRewardedAd {
public:
    explicit FakeAd(AdUnit unit) : unit(unit) {}
    Token AddShown(Handler h) override { return Add(shown, std::move(h)); }
    void RemoveShown(Token t) override { shown.erase(t); }
    Token AddHidden(Handler h) override { return Add(hidden, std::move(h)); }
    void RemoveHidden(Token t) override { hidden.erase(t); }
    Token AddShowFailed(Handler h) override { return Add(showFailed, std::move(h)); }
    void RemoveShowFailed(Token t) override { showFailed.erase(t); }
    Token AddClicked(Handler h) override { return Add(clicked, std::move(h)); }
    void RemoveClicked(Token t) override { clicked.erase(t); }
    // Counts the call and raises nothing: a test must raise shown, hidden or showFailed itself to
    // play the rest of the ad's life.
    void Show() override { ++shows; }
    void Click() override {}
    void Hide() override { ++hides; }
    // Sets a mark and nothing more. The fixture still holds the ad, so a test can look at it after
    // the mechanism has let go of it.
    void Destroy() override { destroyed = true; }
    void Impress() override {}
    bool GrantReward() const override { return grant; }

    // Goes through a copy because a handler may remove itself or others while it runs, which would
    // invalidate the loop over the original map. A handler removed during the round is therefore
    // still called in that round.
    static void Raise(std::map<Token, Handler>& handlers) {
        auto copy = handlers;
        for (auto& [token, handler] : copy) handler();
    }

    AdUnit unit;
    int shows = 0, hides = 0;
    // A close brings the reward unless a test clears grant before raising hidden.
    bool destroyed = false, grant = true;
    // Tokens only grow, so the maps call their handlers in the order they were added.
    std::map<Token, Handler> shown, hidden, showFailed, clicked;

private:
    // Counts before storing, so the first token is 1 and 0 is not handed out. The four maps share
    // the counter, which keeps a token unique within the ad.
    Token Add(std::map<Token, Handler>& handlers, Handler h) {
        handlers[++next_] = std::move(h);
        return next_;
    }
    Token next_ = 0;
};

// An adapter whose fill the test sets; it records its calls.
class FakeProvider : public engine::Component, public IAdsProvider {
public:
    engine::Event<>& AdFailEvent() override { return adFail; }
    engine::Event<>& EndOfAdEvent() override { return endOfAd; }
    // Several events share the one object "unused". Raising it would reach the subscribers of all
    // of them together, so a test that needs one of these events has to give it a field of its own
    // first.
    engine::Event<>& InterstitialCachedSuccessfulEvent() override { return unused; }
    engine::Event<>& InterstitialCachedFailEvent() override { return unused; }
    engine::Event<const std::string&>& InterstitialDisplayEvent() override { return interstitialDisplay; }
    engine::Event<>& InterstitialClickedEvent() override { return unused; }
    engine::Event<>& GetInterstitialRequestEvent() override { return unused; }
    engine::Event<>& VideoCachedSuccessfulEvent() override { return unused; }
    engine::Event<>& VideoCachedFailEvent() override { return unused; }
    engine::Event<const std::string&>& VideoDisplayEvent() override { return videoDisplay; }
    engine::Event<>& VideoSuccessEvent() override { return videoSuccess; }
    engine::Event<const std::string&>& VideoFailEvent() override { return videoFail; }
    engine::Event<>& VideoCanceledEvent() override { return unused; }
    engine::Event<>& VideoClickEvent() override { return unused; }
    engine::Event<>& GetVideoRequestEvent() override { return unused; }
    engine::Event<>& BannerShowEvent() override { return bannerShow; }
    engine::Event<>& BannerHideEvent() override { return unused; }
    engine::Event<>& BannerIsNotShownEvent() override { return unused; }
    // Needs a second spare object because its handlers take a text.
    engine::Event<const std::string&>& ClickOnBannerEvent() override { return unusedText; }

    void Initialize(bool) override {}
    void SetConsent(bool) override {}
    void StartCachingInterstitial() override {}
    // One switch answers for interstitials and videos alike, whatever the placement.
    bool IsInterstitialReady(const std::string&) override { return fill; }
    // Neither this nor ShowVideo raises an event: the display and the end of a mediated ad are
    // invoked by the test.
    void ShowAdWithLocation(const std::string&) override { ++interstitialShows; }
    bool IsVideoAvailable(const std::string&) override { return fill; }
    bool IsVideoShowed() override { return false; }
    void ShowVideo(const std::string&) override { ++videoShows; }
    // bannerShows counts every request, reloads included, while bannerUp tells only the present
    // state. A reload is visible in the first and not in the second.
    void ShowBanner() override {
        ++bannerShows;
        bannerUp = true;
    }
    void HideBanner() override { bannerUp = false; }

    bool fill = true;
    bool bannerUp = false;
    int interstitialShows = 0, videoShows = 0, bannerShows = 0;
    engine::Event<> adFail, endOfAd, videoSuccess, bannerShow, unused;
    engine::Event<const std::string&> interstitialDisplay, videoDisplay, videoFail, unusedText;
};

class AdMechanismsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Looks into the map at each call, so a test can change the remote values midway and have
        // them read again. An unknown key gives an empty text, which the mechanisms treat as "not
        // set".
        CrossPromoAds::Parameters() = [this](const std::string& key) {
            auto it = remote.find(key);
            return it == remote.end() ? std::string() : it->second;
        };
        CrossPromoAds::AdSource() = [this](AdUnit unit) -> std::shared_ptr<IAd> {
            // Turning cpFill off plays a cross promotion with nothing to offer.
            if (!cpFill) return nullptr;
            auto ad = std::make_shared<FakeAd>(unit);
            made.push_back(ad);
            return ad;
        };
        object = engine::SceneObject::Create("Mechanisms");
        provider = object->AddComponent<FakeProvider>();
    }
    void TearDown() override {
        // The mechanisms go first, while the hooks they may still use are in place. The hooks
        // refer to this fixture and the flag is static, so both are put back before the next test.
        engine::DestroyImmediate(object);
        CrossPromoAds::Reset();
        LBSDK::initializationComplete = false;
    }

    // The last cross-promotion ad handed out.
    FakeAd& LastAd() { return *made.back(); }
public:
    // Public because RunRewarded is a free function. One frame matters here: failures and closes
    // are reported a frame after their cause.
    void Frame() { engine.Step(0.016f); }

protected:

    // Declared first and so destroyed last, after everything that lives in it. With the manual
    // clock, time moves only when a test steps or advances it.
    engine::Engine engine{engine::ClockMode::Manual};
    std::map<std::string, std::string> remote;
    bool cpFill = true;
    // Holds every ad handed out, in order, which keeps ads alive that a mechanism has already
    // dropped.
    std::vector<std::shared_ptr<FakeAd>> made;
    engine::SceneObject* object = nullptr;
    FakeProvider* provider = nullptr;
};

// ---- Interleaving, cap and fallback -------------------------------------------------------------

struct ShowCase {
    const char* name;
    const char* interval;
    const char* cap;
    std::vector<bool> mediatedFill;  // per show
    const char* expected;            // per show: M mediated, C interleaved, F fallback, x failed
};

// Sums over all ads made so far, so comparing the sum before and after a request shows whether any
// of them was put on screen.
int TotalShows(const std::vector<std::shared_ptr<FakeAd>>& ads) {
    int shows = 0;
    for (const auto& ad : ads) shows += ad->shows;
    return shows;
}

// Plays the case's shows and tells what each was; a cross-promotion video is closed with its
// reward before the next show.
std::string RunRewarded(AdMechanismsTest& t, RewardedMechanism& mechanism, const ShowCase& c, FakeProvider& provider,
                        const std::vector<std::shared_ptr<FakeAd>>& made) {
    std::string shows;
    int fails = 0;
    // The handler refers to a local variable of this call, so the caller destroys the mechanism
    // right after the run.
    mechanism.VideoFailEvent.Add([&fails](const std::string&) { ++fails; });
    for (bool fill : c.mediatedFill) {
        provider.fill = fill;
        // What a show was is told from differences: the adapter's count for a mediated video, the
        // total of ad shows for cross promotion.
        const int mediatedBefore = provider.videoShows, counterBefore = mechanism.cpRewardedCounter;
        const int failsBefore = fails, cpBefore = TotalShows(made);
        mechanism.ShowRewarded("video");
        if (provider.videoShows > mediatedBefore) {
            shows += 'M';
        } else if (TotalShows(made) > cpBefore) {
            // The mechanism's counter separates the two kinds: it grows when cross promotion takes
            // its regular turn and stays put when it fills in for a missing mediated video.
            shows += mechanism.cpRewardedCounter > counterBefore ? 'C' : 'F';
            FakeAd::Raise(made.back()->hidden);
        } else {
            // A placeholder for now: whether the request failed is known only after the frames
            // below. A '-' left in the result would mean neither a show nor a failure.
            shows += '-';
        }
        // The failure event comes a frame after the request, so the letter can be corrected only
        // here. The back of the string is always this show's letter, as each branch adds exactly
        // one.
        t.Frame();
        t.Frame();
        if (fails > failsBefore) shows.back() = 'x';
    }
    return shows;
}

TEST_F(AdMechanismsTest, RewardedShowsFollowTheIntervalTheCapAndTheFallback) {
    // With interval 3 the third and sixth shows are cross promotion. With cap 1 the sixth show has
    // used up its allowance: the turn passes to the adapter, which has no fill, and the same cap
    // refuses the fallback, so it fails. With interval 1 and cap 2 the first two shows are cross
    // promotion and the rest are mediated. The fallbacks under interval 0 leave the counter alone.
    const std::vector<ShowCase> cases = {
        {"interval 3, no cap", "3", "-1", {true, true, true, true, true, true}, "MMCMMC"},
        {"interval 3, cap 1", "3", "1", {true, true, true, true, true, false}, "MMCMMx"},
        {"interval 0: fallback only, never counted", "0", "-1", {true, false, true, false, false, true}, "MFMFFM"},
        {"interval 1: every show while allowed", "1", "2", {true, true, true, true, true, true}, "CCMMMM"},
        {"interval -1: cross promotion off", "-1", "-1", {true, false, true, false, true, true}, "MxMxMM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // CpRewardedPossibleFirst lets cross promotion come before any mediated video; the
        // interval 1 case, which begins with 'C', depends on it.
        remote = {{"QuentaRewardedInterval", c.interval},
                  {"QuentaRewardedMaxNumber", c.cap},
                  {"CpRewardedPossibleFirst", "TRUE"}};
        // A new mechanism per case starts the counters from zero. It sits on its own object, so
        // destroying it leaves the shared adapter alive.
        auto* mechanism = engine::SceneObject::Create("RewardedMechanism")->AddComponent<RewardedMechanism>();
        mechanism->SetAdsProvider(provider);
        mechanism->GetConfiguration();
        EXPECT_EQ(RunRewarded(*this, *mechanism, c, *provider, made), c.expected);
        engine::DestroyImmediate(mechanism->sceneObject());
    }
}

TEST_F(AdMechanismsTest, InterstitialShowsAlternateWithIntervalTwoAndTheCapEndsTheFallback) {
    remote = {{"QuentaInterstitialInterval", "2"}, {"CpInterstitialPossibleFirst", "TRUE"}};
    auto* mechanism = object->AddComponent<InterstitialMechanism>();
    mechanism->SetAdsProvider(provider);
    mechanism->GetConfiguration();
    int fails = 0, closes = 0;
    mechanism->InterstitialFailEvent.Add([&] { ++fails; });
    mechanism->InterstitialCloseEvent.Add([&] { ++closes; });
    std::string shows;
    for (int i = 0; i < 6; ++i) {
        const int mediated = provider->interstitialShows;
        mechanism->ShowInterstitial("level_end");
        if (provider->interstitialShows > mediated) {
            shows += 'M';
            // Plays the adapter's part and ends the mediated ad; without it no close would be
            // reported for this turn.
            provider->endOfAd.Invoke();
        } else {
            shows += 'C';
            FakeAd& ad = LastAd();
            EXPECT_EQ(ad.shows, 1);
            FakeAd::Raise(ad.hidden);
        }
        Frame();
    }
    EXPECT_EQ(shows, "MCMCMC");
    // The adapter had fill throughout, so the three cross-promotion shows (second, fourth, sixth)
    // were regular turns and not fallbacks, and all of them count.
    EXPECT_EQ(mechanism->cpInterstitialCounter, 3);
    EXPECT_EQ(closes, 6);
    // A closed cross-promotion interstitial is destroyed; the next one is asked for only by the
    // next readiness query.
    EXPECT_TRUE(LastAd().destroyed);
    const std::size_t before = made.size();
    // The two queries create one ad between them. The second has no mediated fill, so it can be
    // true only because of the cross-promotion ad.
    EXPECT_TRUE(mechanism->IsInterstitialReady("level_end"));
    provider->fill = false;
    EXPECT_TRUE(mechanism->IsInterstitialReady("level_end"));
    EXPECT_EQ(made.size(), before + 1);

    // Interval 0 with a cap of 0: the fallback is refused and the request fails a frame later.
    remote = {{"QuentaInterstitialInterval", "0"}, {"QuentaInterstitialMaxNumber", "0"}};
    mechanism->GetConfiguration();
    mechanism->ShowInterstitial("level_end");
    // Still zero, because the failure is not raised inside the call: a caller gets the event after
    // its request has returned.
    EXPECT_EQ(fails, 0);
    Frame();
    EXPECT_EQ(fails, 1);
}

TEST_F(AdMechanismsTest, ACrossPromotionCloseWithoutRewardCancelsAndAFailedShowFailsAndBothAskForTheNext) {
    // With interval 1 and no adapter attached, each request goes to cross promotion.
    remote = {{"QuentaRewardedInterval", "1"}, {"CpRewardedPossibleFirst", "TRUE"}};
    auto* mechanism = object->AddComponent<RewardedMechanism>();
    mechanism->GetConfiguration();
    std::vector<std::string> outcomes;
    mechanism->VideoSuccessEvent.Add([&] { outcomes.push_back("success"); });
    mechanism->VideoCanceledEvent.Add([&] { outcomes.push_back("cancel"); });
    mechanism->VideoFailEvent.Add([&](const std::string& p) { outcomes.push_back("fail " + p); });
    mechanism->VideoDisplayEvent.Add([&](const std::string& p) { outcomes.push_back("display " + p); });

    mechanism->ShowRewarded("revive");
    // Stays valid when more ads are made: the list holds pointers, so its growth does not move the
    // ads themselves.
    FakeAd& first = LastAd();
    FakeAd::Raise(first.shown);
    // Cleared before hidden is raised, so that the close finds no reward and is reported as a
    // cancel.
    first.grant = false;
    FakeAd::Raise(first.hidden);
    // The close has been raised but not yet reported; its outcome follows in the next frame.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"display revive"}));
    Frame();
    EXPECT_TRUE(first.destroyed);
    // The close asks for the next video by itself, whereas an interstitial waits for a readiness
    // query.
    EXPECT_EQ(made.size(), 2u);

    mechanism->ShowRewarded("double");
    FakeAd::Raise(LastAd().showFailed);
    Frame();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"display revive", "cancel", "fail double"}));
    EXPECT_EQ(made.size(), 3u);
    // Without an adapter and without cross promotion a show fails one frame later.
    cpFill = false;
    // A third video is already waiting after the failed show. It has to be dropped too, or the
    // next request would simply show it.
    mechanism->DeinitializeCrossPromo();
    mechanism->ShowRewarded("x");
    EXPECT_EQ(outcomes.size(), 3u);
    Frame();
    EXPECT_EQ(outcomes.back(), "fail x");
}

// Each mechanism remembers where the ad it last showed came from, as it shows.
TEST_F(AdMechanismsTest, EachMechanismTellsWhetherItsLastAdWasMediatedOrCrossPromotion) {
    // Interval 2 makes the first show of each mechanism mediated and the second one cross
    // promotion, which gives the sequence checked at the end.
    remote = {{"QuentaInterstitialInterval", "2"}, {"QuentaRewardedInterval", "2"},
              {"CpInterstitialPossibleFirst", "TRUE"}, {"CpRewardedPossibleFirst", "TRUE"}};
    auto* interstitial = object->AddComponent<InterstitialMechanism>();
    auto* rewarded = engine::SceneObject::Create("RewardedMechanism")->AddComponent<RewardedMechanism>();
    interstitial->SetAdsProvider(provider);
    rewarded->SetAdsProvider(provider);
    interstitial->GetConfiguration();
    rewarded->GetConfiguration();
    EXPECT_EQ(interstitial->shownOrigins.last, AdOrigin::None);
    EXPECT_EQ(rewarded->shownOrigins.last, AdOrigin::None);

    std::vector<std::string> seen;
    interstitial->ShowInterstitial("level_end");
    // The fake adapter stays silent, so the display is invoked by hand; the origin is read right
    // after the ad reports itself on screen.
    provider->interstitialDisplay.Invoke("level_end");
    seen.push_back(AdOriginName(interstitial->shownOrigins.last));
    // Ends the mediated interstitial before the next one is requested.
    provider->endOfAd.Invoke();
    interstitial->ShowInterstitial("level_end");
    // Takes the ad from the mechanism itself, because two mechanisms draw from the same source and
    // the last ad made may belong to the other one. Casting to a reference throws if it is not a
    // FakeAd.
    FakeAd::Raise(dynamic_cast<FakeAd&>(*interstitial->cpInterstitial).shown);
    seen.push_back(AdOriginName(interstitial->shownOrigins.last));

    rewarded->ShowRewarded("revive");
    provider->videoDisplay.Invoke("revive");
    seen.push_back(AdOriginName(rewarded->shownOrigins.last));
    rewarded->ShowRewarded("revive");
    FakeAd::Raise(dynamic_cast<FakeAd&>(*rewarded->cpRewarded).shown);
    seen.push_back(AdOriginName(rewarded->shownOrigins.last));
    EXPECT_EQ(seen, (std::vector<std::string>{"mediated", "cross-promotion", "mediated", "cross-promotion"}));
    EXPECT_EQ(interstitial->shownOrigins.mediated, 1);
    EXPECT_EQ(interstitial->shownOrigins.crossPromotion, 1);
    EXPECT_EQ(rewarded->shownOrigins.mediated, 1);
    EXPECT_EQ(rewarded->shownOrigins.crossPromotion, 1);
    // This object is not the fixture's, so TearDown would not remove it.
    engine::DestroyImmediate(rewarded->sceneObject());
}

// ---- The first-ad rule and the pre-fill delay ---------------------------------------------------

TEST_F(AdMechanismsTest, ThePreFillDelayCountsFromTheAdapterForVideosAndFromOneSecondForInterstitials) {
    // Without mediated fill, a "ready" can come only from cross promotion. Neither "possible
    // first" key is set, so it is the delay alone that opens the way.
    provider->fill = false;
    remote = {{"QuentaRewardedInterval", "0"},
              {"CpRewardedPreFillDelay", "30"},
              {"QuentaInterstitialInterval", "0"},
              {"CpInterstitialPreFillDelay", "5"}};
    auto* rewarded = object->AddComponent<RewardedMechanism>();
    auto* interstitial = object->AddComponent<InterstitialMechanism>();
    // Configuring at 3 s separates the two possible starting points: 5 s counted from here would
    // end at 8 s, but the interstitial is ready at 6.1 s, because its delay counts from 1 s.
    engine.AdvanceRealTime(3.0);
    rewarded->GetConfiguration();
    interstitial->GetConfiguration();
    // Before the adapter: the interstitial's delay already runs (from +1.0 s), the video's not.
    EXPECT_TRUE(interstitial->cpDelayIsOn);
    EXPECT_FALSE(rewarded->cpDelayIsOn);

    struct Step {
        double at;  // seconds since start-up
        bool interstitialReady, videoReady;
    };
    const std::vector<Step> steps = {
        {5.9, false, false},   // 4.9 s after the +1.0 start
        {6.1, true, false},    // the interstitial's 5 s passed; the video has no adapter yet
        {10.0, true, false},   // the adapter is attached here
        {40.0, true, false},   // exactly 30 s after attaching: not yet
        {40.2, true, true},    // strictly more than 30 s
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at);
        // The steps name absolute times, so the clock is moved by the difference; they must stay
        // in rising order.
        engine.AdvanceRealTime(step.at - engine::Time::realtimeSinceStartupAsDouble());
        // The video's 30 s begin when the adapter is attached at 10 s, which puts the earliest
        // ready moment just after 40 s.
        if (step.at == 10.0) {
            rewarded->SetAdsProvider(provider);
            EXPECT_TRUE(rewarded->cpDelayIsOn);
            EXPECT_FLOAT_EQ(rewarded->mediationStartTime, 10.0f);
        }
        EXPECT_EQ(interstitial->IsInterstitialReady("p"), step.interstitialReady);
        // Passing false still lets cross promotion count, since CpRewardedAvailabilityCheck is not
        // set here; the next test sets it to "false", and then the argument decides.
        EXPECT_EQ(rewarded->IsRewardedReady("p", false), step.videoReady);
    }
}

TEST_F(AdMechanismsTest, AMediatedVideoOpensTheWayForCrossPromotionAndTheAvailabilityCheckNeedsWithCP) {
    remote = {{"QuentaRewardedInterval", "0"}, {"CpRewardedAvailabilityCheck", "false"}};
    auto* mechanism = object->AddComponent<RewardedMechanism>();
    mechanism->SetAdsProvider(provider);
    mechanism->GetConfiguration();
    provider->fill = false;
    // Even with the argument true, cross promotion has to wait here: it may not be the first ad,
    // and no delay is set that would let it in.
    EXPECT_FALSE(mechanism->IsRewardedReady("p", true));  // no mediated video shown yet
    provider->fill = true;
    // The request to the adapter is enough to open the way; the test does not raise the display
    // event.
    mechanism->ShowRewarded("p");
    EXPECT_EQ(provider->videoShows, 1);
    provider->fill = false;
    // A fallback is available now, but with the remote check set to "false" a caller that does not
    // ask for cross promotion is not told of it.
    EXPECT_FALSE(mechanism->IsRewardedReady("p", false));
    EXPECT_TRUE(mechanism->IsRewardedReady("p", true));
}

TEST_F(AdMechanismsTest, RemoteNumbersParseInTheInvariantCultureAndBadOnesGiveTheDefaults) {
    auto* mechanism = object->AddComponent<RewardedMechanism>();
    remote = {{"QuentaRewardedInterval", "4"}, {"QuentaRewardedMaxNumber", "2"}, {"CpRewardedPreFillDelay", "2.5"}};
    mechanism->GetConfiguration();
    EXPECT_EQ(mechanism->cpRewardedInterval, 4);
    EXPECT_EQ(mechanism->cpRewardedMaxNumber, 2);
    EXPECT_FLOAT_EQ(mechanism->cpPreFillDelay, 2.5f);
    // Text that is no number replaces the earlier 4, 2 and 2.5 with the defaults 0, -1 and -1. The
    // comma in "2,5" makes the whole value unreadable; it is not cut down to 2.
    remote = {{"QuentaRewardedInterval", "four"}, {"QuentaRewardedMaxNumber", "2,5"}, {"CpRewardedPreFillDelay", "soon"}};
    mechanism->GetConfiguration();
    EXPECT_EQ(mechanism->cpRewardedInterval, 0);
    EXPECT_EQ(mechanism->cpRewardedMaxNumber, -1);
    EXPECT_FLOAT_EQ(mechanism->cpPreFillDelay, -1.0f);
    remote.clear();  // empty values leave the fields alone
    mechanism->GetConfiguration();
    EXPECT_EQ(mechanism->cpRewardedMaxNumber, -1);
}

// ---- The banner slot ----------------------------------------------------------------------------

class BannerMechanismTest : public AdMechanismsTest {
protected:
    void SetUp() override {
        // Comes first because it creates the object that the banner mechanism is added to; the
        // base TearDown then destroys both and clears the flag.
        AdMechanismsTest::SetUp();
        LBSDK::initializationComplete = true;
        banner = object->AddComponent<BannerMechanism>();
    }
    // What the slot shows now: C cross promotion, M mediated, - nothing.
    char Slot() const {
        // Cross promotion is looked at first and needs both the turn and an ad on display;
        // otherwise the adapter's own state decides.
        if (banner->quentaOnScreen && banner->currentlyDisplayedCrossPromoBanner) return 'C';
        return provider->bannerUp ? 'M' : '-';
    }
    void RunSeconds(double seconds) {
        // Half-second steps, rounded up: 21.0 s makes 42 steps, 0.7 s would make two. The tiny
        // margin keeps rounding in the sum from adding a step.
        for (double t = 0; t + 1e-9 < seconds; t += 0.5) engine.Step(0.5f);
    }
    BannerMechanism* banner = nullptr;
};

TEST_F(BannerMechanismTest, TurnsFollowTheIntervalAndTheRefreshPeriod) {
    struct Case {
        const char* name;
        const char* interval;
        const char* expected;  // the slot at 10, 30, 50, 70, 90, 110 s
    };
    const std::vector<Case> cases = {
        {"interval 3", "3", "CMMCMM"},
        {"no interval: the mediated banner refreshes itself", "", "MMMMMM"},
        {"interval -1: mediated, reloaded each period", "-1", "MMMMMM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        remote = {{"QuentaBannerInterval", c.interval}, {"BannerRefreshTime", "20"}};
        // Each case gets a new slot, so the turns start from the first one. The variable "banner"
        // is pointed at it because Slot() reads from there.
        auto* slot = engine::SceneObject::Create("BannerMechanism")->AddComponent<BannerMechanism>();
        banner = slot;
        slot->SetAdsProvider(provider);
        // The adapter is shared by the cases and keeps counting, so only the difference belongs to
        // this one.
        const int showsBefore = provider->bannerShows;
        slot->ShowBanner();
        std::string seen;
        for (int i = 0; i < 6; ++i) {
            // The first 10 s put the samples in the middle of the 20-second turns, so a change
            // that comes a step early or late does not alter them. With interval 3 the banner
            // turns begin with cross promotion, unlike the videos, where it comes third.
            RunSeconds(i == 0 ? 10.0 : 20.0);
            seen += Slot();
        }
        EXPECT_EQ(seen, c.expected);
        const int mediatedShows = provider->bannerShows - showsBefore;
        if (std::string(c.interval).empty()) {
            EXPECT_EQ(mediatedShows, 1);
        }
        if (std::string(c.interval) == "-1") {
            // The first load and the reloads at 20, 40, 60, 80 and 100 s make six within the 110
            // s.
            EXPECT_GE(mediatedShows, 6);
        }
        // Takes the shared adapter's banner down as well, so the next case does not begin with one
        // on screen.
        slot->HideBanner(true);
        engine::DestroyImmediate(slot->sceneObject());
    }
}

// BannerShowedEvent is BannerShown under a second name: a handler added through one hears a
// cross-promotion banner show, and one removed through it hears nothing more.
TEST_F(BannerMechanismTest, BannerShowedEventIsTheBannerShownEvent) {
    // With interval 1 the first turn is already cross promotion, so showing the banner produces an
    // ad whose event can be raised.
    remote = {{"QuentaBannerInterval", "1"}, {"BannerRefreshTime", "20"}};
    banner->SetAdsProvider(provider);
    int heard = 0;
    engine::Subscription token = banner->BannerShowedEvent().Add([&] { ++heard; });
    EXPECT_EQ(banner->BannerShown.Count(), 1u);
    banner->ShowBanner();
    ASSERT_FALSE(made.empty());
    FakeAd::Raise(made.back()->shown);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(banner->BannerShowedEvent().Remove(token));
    EXPECT_EQ(banner->BannerShown.Count(), 0u);
    // The mechanism still listens to the ad, so the silence comes from the removed handler alone.
    FakeAd::Raise(made.back()->shown);
    EXPECT_EQ(heard, 1);
}

TEST_F(BannerMechanismTest, ACrossPromotionBannerIsKeptAcrossTurnsUntilItsTimeOnScreenPassesThePeriod) {
    remote = {{"QuentaBannerInterval", "1"}, {"BannerRefreshTime", "20"}};
    banner->SetAdsProvider(provider);
    banner->ShowBanner();
    // A plain pointer is enough, since the fixture's list keeps the ad alive after the mechanism
    // destroys it.
    FakeAd* first = made.back().get();
    EXPECT_EQ(first->shows, 1);
    RunSeconds(10.0);
    banner->FullscreenAdShowed();  // 10 s on screen: hidden, kept
    EXPECT_EQ(first->hides, 1);
    EXPECT_FALSE(first->destroyed);
    banner->AfterFullscreenAd();
    // The same ad is shown a second time: 10 s on screen is less than the 20 s period, so it is
    // not used up yet.
    EXPECT_EQ(first->shows, 2);
    RunSeconds(21.0);  // the refresh 20 s on: 30 s in total, so it goes and a fresh one comes
    EXPECT_TRUE(first->destroyed);
    EXPECT_EQ(made.size(), 2u);
    // A mediated banner that reports itself shown during a cross-promotion turn goes again.
    provider->bannerUp = true;
    provider->bannerShow.Invoke();
    EXPECT_FALSE(provider->bannerUp);
}

TEST_F(BannerMechanismTest, StepsAsideForFullScreenAdsAndComesBackOnlyWhenStillWanted) {
    banner->SetAdsProvider(provider);
    banner->ShowBanner();
    EXPECT_TRUE(provider->bannerUp);
    banner->FullscreenAdShowed();
    EXPECT_FALSE(provider->bannerUp);
    banner->ShowBanner();  // while the full-screen ad is up: nothing
    EXPECT_FALSE(provider->bannerUp);
    // The mechanism listens to the facade's close events, so raising one by hand stands for the
    // end of the full-screen ad.
    LBSDK::InterstitialCloseEvent.Invoke();
    EXPECT_TRUE(provider->bannerUp);

    banner->FullscreenAdShowed();
    // Withdraws the game's wish while the full-screen ad is up, so the close that follows must not
    // bring the banner back.
    banner->HideBanner(true);
    LBSDK::VideoSuccessEvent.Invoke();
    EXPECT_FALSE(provider->bannerUp);
    banner->ShowBanner();
    EXPECT_TRUE(provider->bannerUp);
}

TEST_F(BannerMechanismTest, AQueuedShowWaitsForTheAdapterAndDropsABannerHiddenMeanwhile) {
    banner->ShowBanner();
    // Without an adapter the request is remembered instead of being dropped or failing.
    EXPECT_TRUE(banner->bannerQueued);
    RunSeconds(1.5);
    banner->SetAdsProvider(provider);
    // The waiting show looks for the adapter again from time to time; a second is long enough for
    // it to notice.
    RunSeconds(1.0);
    EXPECT_TRUE(provider->bannerUp);
    EXPECT_EQ(banner->count, 1);

    banner->SetAdsProvider(nullptr);
    banner->HideBanner(true);
    // Lowered by hand because the mechanism no longer has the adapter and cannot reach its banner.
    provider->bannerUp = false;
    banner->ShowBanner();
    banner->HideBanner(true);  // the game no longer wants it
    banner->SetAdsProvider(provider);
    RunSeconds(2.0);
    // The waiting show ends when it finds that the banner is unwanted: the queue is free again,
    // but nothing was shown and the count stays at 1.
    EXPECT_FALSE(banner->bannerQueued);
    EXPECT_FALSE(provider->bannerUp);
    EXPECT_EQ(banner->count, 1);
}

TEST_F(BannerMechanismTest, RefreshTimeZeroGivesTwentyAndATextThatIsNoNumberKeepsThePrevious) {
    banner->SetAdsProvider(provider);
    // The steps build on each other: "soon" expects the 12.5 left by the step before it, so their
    // order matters.
    const std::vector<std::pair<const char*, float>> steps = {{"0", 20.0f}, {"12.5", 12.5f}, {"soon", 12.5f}, {"", 20.0f}};
    for (const auto& [text, expected] : steps) {
        remote = {{"BannerRefreshTime", text}};
        // The refresh time is read anew at each show, so changed remote values take effect without
        // a new mechanism.
        banner->ShowBanner();
        EXPECT_FLOAT_EQ(banner->refreshTimer, expected) << text;
        banner->HideBanner(true);
    }
}


// ---- Through the facade -------------------------------------------------------------------------

class MechanismsInTheFacadeTest : public Testing::SdkFixture {
protected:
    void SetUp() override {
        Testing::SdkFixture::SetUp();
        CrossPromoAds::AdSource() = [this](AdUnit unit) -> std::shared_ptr<IAd> {
            auto ad = std::make_shared<FakeAd>(unit);
            made.push_back(ad);
            return ad;
        };
    }
    void TearDown() override {
        // The hook refers to this fixture's list, so it is removed before the rest is taken down.
        CrossPromoAds::Reset();
        Testing::SdkFixture::TearDown();
    }
    std::vector<std::shared_ptr<FakeAd>> made;
};

// The facade's interstitials come from the interleaving mechanism: with interval 2 every second
// one is a cross-promotion interstitial, and the banner goes down for it and comes back after.
TEST_F(MechanismsInTheFacadeTest, ACrossPromotionInterstitialTakesTheBannerDownAndPutsItBack) {
    PackagePropertyList("");
    // Set before the services start, so that the values are there when the SDK configures its
    // mechanisms.
    Stand().analytics().SetRemoteValue("QuentaInterstitialInterval", "2");
    Stand().analytics().SetRemoteValue("CpInterstitialPossibleFirst", "TRUE");
    StartServices();
    LBSDK::StartLBSDK();
    Run(2.0);
    int closes = 0;
    // The event is static and outlives the test, while the handler refers to a local variable; the
    // token is kept to remove it at the end.
    auto closed = LBSDK::InterstitialCloseEvent.Add([&closes] { ++closes; });
    LBSDK::ShowBanner();
    Run(1.5);
    ASSERT_TRUE(Stand().mediation().isBannerDisplayed());

    std::string kinds;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(LBSDK::IsInterstitialReady("level_end"));
        const std::size_t shownBefore = Stand().mediation().CountCalls("ShowInterstitial");
        int cpShowsBefore = 0;
        for (const auto& ad : made) cpShowsBefore += ad->shows;
        LBSDK::ShowInterstitial("level_end");
        int cpShows = 0;
        for (const auto& ad : made) cpShows += ad->shows;
        // Checked without running a frame: the banner must be gone as soon as the show has been
        // requested.
        EXPECT_FALSE(Stand().mediation().isBannerDisplayed());
        if (cpShows > cpShowsBefore) {
            kinds += 'C';
            FakeAd* shown = nullptr;
            // The source also serves other units, so the last ad made need not be the one on
            // screen. An interstitial that was shown and not yet destroyed is.
            for (const auto& ad : made) {
                if (ad->unit == AdUnit::Interstitial && ad->shows > 0 && !ad->destroyed) shown = ad.get();
            }
            ASSERT_NE(shown, nullptr);
            FakeAd& ad = *shown;
            FakeAd::Raise(ad.shown);
            FakeAd::Raise(ad.hidden);
            Run(0.2);
        } else {
            // A '?' would mean that neither side showed anything, which the comparison at the end
            // then reports.
            kinds += Stand().mediation().CountCalls("ShowInterstitial") > shownBefore ? 'M' : '?';
            Run(2.5);  // the stand-in closes it after its watch time
        }
        // Leaves time for the close to travel through the facade and for the banner to return.
        Run(1.5);
        EXPECT_TRUE(Stand().mediation().isBannerDisplayed());
        // Exactly one close per interstitial of either kind: a missing or doubled event shows up
        // in the very turn it happens.
        EXPECT_EQ(closes, i + 1);
    }
    EXPECT_EQ(kinds, "MCMCMC");
    EXPECT_EQ(closes, 6);
    LBSDK::InterstitialCloseEvent.Remove(closed);
}

}  // namespace
}  // namespace Vandrel::Lumbra
