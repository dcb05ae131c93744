#include "publisher/core/social/FacebookService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "publisher/core/consent/IConsentService.h"
#include "tests/publisher/core/consent/CoreServicesFixture.h"

namespace Mirelo {
namespace {

// The legal consent asked at start through the consent platform's stand-in, whose answer for
// the social network's template the test sets; the advertising identifier is then fetched by
// the wrapper itself.
constexpr const char* kLegalAsked = R"("consent": {"consentTypeViewConfigurations": [
    {"consentType": "Legal", "consentViewTypeName": "Mirelo.UsercentricsConsentView",
     "askForConsentAutomatically": true}]}, "usercentrics": {"shouldPauseEngine": false})";

class FacebookServiceTest : public Testing::CoreServicesFixture {
protected:
    // Answers and delays are set before StartCore because the start itself asks for consent and
    // fetches the identifier. The identifier's 0.1 delay leaves a time after Start in which the
    // SDK is not yet up, which the queueing test relies on.
    void Start(platform::ConsentAnswer legal = platform::ConsentAnswer::Granted, std::string_view facebook = "") {
        Stand().consent().SetAnswer(FacebookService::ConsentTemplateId, legal);
        Stand().consent().SetReplyDelay(0.0);
        Stand().advertisingId().SetReplyDelay(0.1);
        std::string nodes = kLegalAsked;
        // The text must be a complete JSON object, as it is spliced in after the other nodes:
        // {"appId": "123"} becomes , "facebook": {"appId": "123"}. An empty argument leaves the
        // node out altogether.
        if (!facebook.empty()) nodes += std::string(", \"facebook\": ") + std::string(facebook);
        StartCore(ConfigWith(nodes));
    }
    // Dereferences the lookup at once, so it may be used only while the core is running. Fetching
    // the service on each use also keeps a test that restarts the core from holding the previous
    // run's object.
    FacebookService& Service() { return *Core::GetService<FacebookService>(); }
    std::vector<std::string> Calls() { return Stand().social().Calls(); }
    // Cuts off what was recorded before the first exact match. If nothing matches, the result is
    // empty, so a comparison with a non-empty list fails cleanly.
    std::vector<std::string> CallsFrom(const std::string& first) {
        auto calls = Calls();
        auto at = std::find(calls.begin(), calls.end(), first);
        return std::vector<std::string>(at, calls.end());
    }
    // Long enough for the identifier's answer and the SDK's start.
    void Settle() {
        // Ten steps of 0.1 make 1.0 in total, ten times the identifier's reply delay, and leave
        // later steps for work that an earlier reply sets going.
        for (int i = 0; i < 10; ++i) Advance(0.1);
    }
    // Compares whole strings, so an argument must match to the last character, including the
    // trailing space in "SetDataProcessingOptions ".
    int Count(const std::string& call) {
        auto calls = Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

// The wrapper's own start: after the identifier's answer, with the node's settings; then the
// consents, the activation and the held events in order, and SdkInitialized once.
TEST_F(FacebookServiceTest, EventsBeforeTheStartAreSentAfterTheConsentsInOrder) {
    Start(platform::ConsentAnswer::Granted, R"({"appId": "123", "clientToken": "secret-token"})");
    int raised = 0;
    Service().SdkInitialized().Add([&] { ++raised; });
    Service().LogEvent("x");
    Service().LogLevelEvent(3);
    // No time has passed since Start, so the identifier's reply is still due and both events must
    // be held.
    EXPECT_TRUE(Stand().social().AppEvents().empty());
    EXPECT_EQ(Service().QueuedEventCount(), 2u);
    Settle();

    ASSERT_TRUE(Service().IsSdkInitialized());
    EXPECT_EQ(raised, 1);
    auto calls = Calls();
    // Guards the indexing of calls[0] below.
    ASSERT_FALSE(calls.empty());
    // Logging follows the logger's Info filter for the wrapper.
    EXPECT_EQ(calls[0].rfind("Init appId=123 clientToken=set cookie=1 logging=", 0), 0u) << calls[0];
    // Together with the prefix check this skips only the value after logging=, which depends on
    // the logger's filter.
    EXPECT_NE(calls[0].find(" status=1 xfbml=0 frictionlessRequests=1 authResponse= locale=en_US"), std::string::npos);
    // The Init text has been checked in two pieces; without it the remaining calls can be compared
    // exactly.
    calls.erase(calls.begin());
    EXPECT_EQ(calls,
              (std::vector<std::string>{
                  "SetDataProcessingOptions ", "SetAutoLogAppEventsEnabled true", "SetAdvertiserTrackingEnabled true",
                  "ActivateApp", "AppEvent x", "AppEvent fb_mobile_level_achieved value 0.000000 fb_level=3"}));
    EXPECT_EQ(Service().QueuedEventCount(), 0u);
    // Once the SDK is up an event is passed on within the call, so no time is advanced before the
    // check.
    Service().LogEvent("after");
    EXPECT_EQ(Calls().back(), "AppEvent after");
    // Gives a second SdkInitialized the chance to appear; the count must stay at 1.
    Settle();
    EXPECT_EQ(raised, 1);
}

TEST_F(FacebookServiceTest, TheStandardEventsCarryTheirNamesAndParameters) {
    // No facebook node is configured here, and the SDK is still expected to start by itself.
    Start();
    Settle();
    Service().LogLevelEvent(3);
    Service().LogCompletedTutorial("intro", true);
    Service().LogCompletedTutorial("intro", false);
    Service().LogSpentCreditsEvent("skin", "cosmetic", 2.5f);
    // Parameters without a value are recorded with value 0.000000, whereas an event with neither
    // is recorded by its name alone.
    Service().LogEvent("custom", std::nullopt, {{"k", std::string("v")}});
    Service().LogPurchase(1.5f, "EUR", {{"item", std::string("gem")}});
    // Starting from the first event leaves out the start's own calls, and comparing through to the
    // end also shows that no extra call was made.
    EXPECT_EQ(CallsFrom("AppEvent fb_mobile_level_achieved value 0.000000 fb_level=3"),
              (std::vector<std::string>{
                  "AppEvent fb_mobile_level_achieved value 0.000000 fb_level=3",
                  "AppEvent fb_mobile_tutorial_completion value 0.000000 fb_content_id=intro,fb_success=1",
                  "AppEvent fb_mobile_tutorial_completion value 0.000000 fb_content_id=intro,fb_success=0",
                  "AppEvent fb_mobile_spent_credits value 2.500000 fb_content_id=skin,fb_content_type=cosmetic",
                  "AppEvent custom value 0.000000 k=v", "Purchase 1.50 EUR item=gem"}));
}

// Legal Denied after the start switches automatic logging off and leaves the data-processing
// options; the identifier's consent is not passed again.
TEST_F(FacebookServiceTest, LegalDeniedAfterTheStartSwitchesAutomaticLoggingOff) {
    Start();
    Settle();
    const int options = Count("SetDataProcessingOptions ");
    ASSERT_EQ(options, 1);
    Stand().consent().SetAnswer(FacebookService::ConsentTemplateId, platform::ConsentAnswer::Denied);
    Core::GetService<IConsentService>()->AskForConsentAsync(ConsentType::Legal);
    Settle();
    // Makes sure that the denial has arrived; otherwise the unchanged counts below would prove
    // nothing.
    ASSERT_EQ(Core::GetService<IConsentService>()->GetConsentStatus(FacebookService::ConsentTemplateId),
              ConsentStatus::Denied);
    EXPECT_EQ(Calls().back(), "SetAutoLogAppEventsEnabled false");
    EXPECT_EQ(Count("SetDataProcessingOptions "), options);
    EXPECT_EQ(Count("SetAdvertiserTrackingEnabled true"), 1);
}

// Before the start nothing but events is kept: the operation warns and never calls back.
TEST_F(FacebookServiceTest, OperationsBeforeTheStartNeverCallBack) {
    // With the automatic start off, the SDK stays down through Settle as well, so a callback that
    // was merely delayed would also be caught.
    Start(platform::ConsentAnswer::Granted, R"({"initializeAutomatically": false})");
    int called = 0;
    Service().FacebookLogin({"email"}, [&](const LoginResult&) { ++called; });
    Service().GraphApiCall("/me", HttpMethod::Get, [&](const GraphApiResult&) { ++called; });
    Service().ShareLink("https://example.org", [&](const ShareResult&) { ++called; });
    Service().Invite("join", [&](const InviteResult&) { ++called; });
    Service().FacebookLogout();
    Service().LogPurchase(1.0f, "USD");
    Settle();
    EXPECT_EQ(called, 0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(Service().IsSdkInitialized());
}

// The scripted answers reach the callbacks as result records; the login's text shows no token.
TEST_F(FacebookServiceTest, AnswersBecomeResultRecordsAndTheLoginTextHidesTheTokens) {
    Start();
    Settle();
    platform::SocialAnswer login;
    login.userId = "u-1";
    login.accessToken = "access-secret";
    login.authenticationToken = "auth-secret";
    // The raw result repeats the access token, so the login's text must leave this field out too.
    login.rawResult = "{\"access_token\": \"access-secret\"}";
    login.expirationTime = "2030-01-01";
    login.permissions = {"email"};
    Stand().social().SetLoginAnswer(login);
    platform::SocialAnswer graph;
    graph.resultList = {"a", "b"};
    graph.hasTexture = true;
    Stand().social().SetGraphAnswer(graph);
    platform::SocialAnswer share;
    share.postId = "p-9";
    Stand().social().SetShareAnswer(share);
    platform::SocialAnswer invite;
    invite.requestId = "r-1";
    invite.recipients = {"f1", "f2"};
    invite.cancelled = true;
    Stand().social().SetInviteAnswer(invite);

    std::vector<std::string> texts;
    LoginResult loggedIn;
    Service().FacebookLogin({"email"}, false, [&](const LoginResult& r) {
        // The record is copied because its fields are checked after the callback has returned.
        loggedIn = r;
        texts.push_back(r.ToString());
    });
    GraphForm form;
    form.AddField("field", "value");
    Service().GraphApiCall("/me", HttpMethod::Post, form, [&](const GraphApiResult& r) { texts.push_back(r.ToString()); });
    Service().ShareLink("https://example.org/x", [&](const ShareResult& r) { texts.push_back(r.ToString()); });
    Service().Invite("join me", [&](const InviteResult& r) { texts.push_back(r.ToString()); });
    Settle();

    // The callbacks fill texts in the order of the four operations, and the indexes below depend
    // on all four having answered.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_TRUE(loggedIn.IsLoggedIn);
    EXPECT_TRUE(Service().IsLoggedIn());
    // The record itself still carries the token; only its text leaves it out.
    EXPECT_EQ(loggedIn.AccessTokenString, "access-secret");
    EXPECT_EQ(texts[0],
              "LoginResult :: IsLoggedIn=True, UserId=u-1, ExpirationTime=2030-01-01, Error=, Cancelled=False");
    // All the scripted tokens and the raw result contain "secret", so this one search covers each
    // of them.
    EXPECT_EQ(texts[0].find("secret"), std::string::npos);
    EXPECT_EQ(texts[1], "GraphApiResult :: HasTexture=True\nResult :: Error=, Cancelled=False\nRawResult:\n\n");
    EXPECT_EQ(texts[2], "ShareResult :: PostId=p-9\nResult :: Error=, Cancelled=False\nRawResult:\n\n");
    // A cancelled invitation still reaches its callback, with the request and recipients filled
    // in.
    EXPECT_EQ(texts[3], "InviteResult :: RequestId=r-1, Recipients=f1, f2\nResult :: Error=, Cancelled=True\nRawResult:\n\n");
    EXPECT_EQ(CallsFrom("LogIn publish email"),
              (std::vector<std::string>{"LogIn publish email", "GraphApi POST /me field=value",
                                        "ShareLink https://example.org/x title= description= picture=",
                                        "AppRequest join me"}));
    // Logging out takes effect within the call, without any time being advanced.
    Service().FacebookLogout();
    EXPECT_FALSE(Service().IsLoggedIn());

    // The SDK's own full-screen view: hiding the game is ViewWillShow, showing it ViewClosed.
    std::vector<std::string> views;
    Service().ViewWillShow().Add([&] { views.push_back("will show"); });
    Service().ViewClosed().Add([&] { views.push_back("closed"); });
    Stand().social().ShowView(true);
    Stand().social().ShowView(false);
    EXPECT_EQ(views, (std::vector<std::string>{"will show", "closed"}));
}

TEST_F(FacebookServiceTest, AFailedIdentifierFetchStillStartsTheSdk) {
    platform::AdvertisingIdAnswer failed;
    failed.errorMessage = "service unavailable";
    // Set ahead of Start, which changes only the reply delay and leaves this failed answer in
    // place.
    Stand().advertisingId().SetAnswer(failed);
    Start();
    Settle();
    EXPECT_TRUE(Service().IsSdkInitialized());
    EXPECT_EQ(Count("ActivateApp"), 1);
}

// The game's start-up may bring the SDK up itself, after or before the wrapper starts (the
// second run finds it up from the first); the wrapper still passes both consents, reports the
// activation, sends its held events and raises SdkInitialized, once per run.
TEST_F(FacebookServiceTest, AnSdkStartedBySomeoneElseStillGetsTheCompletionDuties) {
    Stand().social().SetInitDelay(0.0);
    // The order of the values matters: the run with false brings the SDK up, and the run with true
    // needs to find it so.
    for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "started before the wrapper" : "started after the wrapper");
        if (Core::IsInitialized()) Core::Deinitialize();
        const std::size_t callsBefore = Calls().size();
        Start(platform::ConsentAnswer::Granted, R"({"initializeAutomatically": false})");
        int raised = 0;
        Service().SdkInitialized().Add([&] { ++raised; });
        if (!before) {
            Service().LogEvent("held");
            Stand().social().Init();
            // Even with a zero delay, Init does not raise the event within the call; it comes
            // during Settle.
            EXPECT_EQ(raised, 0);
        }
        Settle();
        EXPECT_TRUE(Service().IsSdkInitialized());
        EXPECT_EQ(raised, before ? 0 : 1);  // before: raised within the start, ahead of this listener
        const auto all = Calls();
        std::vector<std::string> run(all.begin() + static_cast<std::ptrdiff_t>(callsBefore), all.end());
        // The consent service starts ahead of the wrapper, so the legal answer is known when
        // the duties run: both consents are passed once, then the activation.
        const std::vector<std::string> expected =
            before ? std::vector<std::string>{"SetDataProcessingOptions ", "SetAutoLogAppEventsEnabled true",
                                              "ActivateApp"}
                   : std::vector<std::string>{"Init", "SetDataProcessingOptions ", "SetAutoLogAppEventsEnabled true",
                                              "ActivateApp", "AppEvent held"};
        // Neither list has SetAdvertiserTrackingEnabled, unlike the automatic start. The second
        // also lacks Init, as the SDK is already up, and the held event, as none was logged.
        EXPECT_EQ(run, expected);
        EXPECT_EQ(Service().QueuedEventCount(), 0u);
    }
}

TEST_F(FacebookServiceTest, TheQueueKeepsTheNewestThousandEvents) {
    Start(platform::ConsentAnswer::Granted, R"({"initializeAutomatically": false})");
    // Created after the start, so it counts only the messages from here on.
    engine::LogCapture log;
    for (int i = 0; i < 1005; ++i) Service().LogEvent("e" + std::to_string(i));
    EXPECT_EQ(Service().QueuedEventCount(), FacebookService::MaxQueuedEvents);
    // Five events overflow the queue, yet the warning is expected only once.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "dropping the oldest"), 1);
    Service().InitializeSdk();
    Settle();
    const auto events = Stand().social().AppEvents();
    ASSERT_EQ(events.size(), 1000u);
    // Of e0 to e1004, the 1005 - 1000 = 5 oldest are dropped, e0 to e4, so e5 is the first one
    // sent.
    EXPECT_EQ(events.front(), "e5");
    EXPECT_EQ(events.back(), "e1004");
}

TEST(FacebookConfigNodeTest, AnImportTakesTheValueOneOrBothPlatformsAgreeOn) {
    // Holds an (Android, iOS) pair for each key. An unknown key gives two empty strings, which
    // stand for no value on either platform.
    struct Importer : IVrsdkConfigurationImporter {
        std::map<std::string, std::pair<std::string, std::string>> values;
        std::string GetAndroidValue(const std::string& key) const override { return Get(key).first; }
        std::string GetIosValue(const std::string& key) const override { return Get(key).second; }
        std::pair<std::string, std::string> Get(const std::string& key) const {
            auto it = values.find(key);
            return it == values.end() ? std::pair<std::string, std::string>{} : it->second;
        }
    };
    struct Case {
        std::string android, ios, expected;
    };
    // The last two cases keep the node's earlier value: "a" against "i" is a conflict, and two
    // empty strings offer nothing to import.
    for (const Case& c : {Case{"a", "", "a"}, Case{"", "i", "i"}, Case{"same", "same", "same"}, Case{"a", "i", "old"},
                          Case{"", "", "old"}}) {
        SCOPED_TRACE(c.android + "/" + c.ios);
        // A fresh node for each case, so that "old" can only mean that the import left the field
        // alone.
        FacebookConfigNode node;
        node.appId = "old";
        node.displayName = "old";
        Importer importer;
        importer.values["Facebook_appId"] = {c.android, c.ios};
        importer.values["Facebook_displayName"] = {c.android, c.ios};
        node.ImportConfigurationFromVrsdk(importer);
        EXPECT_EQ(node.appId, c.expected);
        EXPECT_EQ(node.displayName, c.expected);
    }
}

}  // namespace
}  // namespace Mirelo
