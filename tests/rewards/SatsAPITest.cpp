// SatsAPI against the local reward backend: the login chain, every backend function with the
// members the backend received (the deciphered "data" included) and its effect on the client,
// the resends on the manual clock, the faults that must never wipe the identity or hang a
// caller, and the redaction of every secret from the log.
//
// Sections:
//   1. Login chain and identity
//   2. Transport: resends, GET, bad replies
//   3. Backend functions
//   4. Faults (one row per case)
//   5. Secrets in the log

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "rewards/EncryptionHelper.h"
#include "tests/rewards/RewardsFixture.h"

namespace rewardstest {
namespace {

using engine::JsonNode;
using engine::LogType;
using engine::testing::LoopbackFault;

// Drives the static SatsAPI client over loopback HTTP and checks both ends: what the backend
// received, and what the client's statics and events show afterwards. Most tests call
// LoggedInClient() to finish the login chain, then call one function and let Settle() complete the
// traffic. Resends and other timed waits move only with Advance(), so a test settles first,
// letting a failure arrive and start its wait, and advances afterwards. A dropped send counts in
// backend.http() but not in backend.Requests(). Identity, key and held records are static, so a
// simulated restart destroys the client object and then calls ResetStaticState().
class SatsAPITest : public RewardsFixture {};

// ---- 1. Login chain and identity -------------------------------------------------------------

TEST_F(SatsAPITest, LoginChainRunsInOrderAndStoresIdentityAndKey) {
    int loggedIn = 0, loggedInGame = 0, wallet = 0, gameData = 0, allStreak = 0, userStreak = 0, spins = 0;
    SatsAPI::onLoggedIn.Add([&] { ++loggedIn; });
    SatsAPI::onLoggedInGame.Add([&] { ++loggedInGame; });
    SatsAPI::onWalletUpdated.Add([&] { ++wallet; });
    SatsAPI::onGotGameData.Add([&] { ++gameData; });
    SatsAPI::onGotAllStreakData.Add([&] { ++allStreak; });
    SatsAPI::onGotUserStreakData.Add([&] { ++userStreak; });
    SatsAPI::onGotSpinData.Add([&](const SpinData&) { ++spins; });

    // The handlers above must be in place before this call, because the whole chain, with its
    // events, runs inside it.
    LoggedInClient();

    const auto paths = backend.Paths();
    ASSERT_EQ(paths.size(), 6u);
    EXPECT_EQ(paths[0], "login");
    EXPECT_EQ(paths[1], "Sats/loginGame");
    // The first two paths have a fixed order because the game login needs the GUID and the fetches
    // need the key it returns. The four fetches after it may arrive in any order, so they are
    // compared as a set.
    EXPECT_EQ(std::set<std::string>(paths.begin() + 2, paths.end()),
              (std::set<std::string>{"Sats/getGameData", "Sats/getSpindata", "Sats/getGameStreakData",
                                     "Sats/getUserStreakData"}));

    const auto login = backend.Requests("login").at(0);
    EXPECT_EQ(login.body, (JsonNode{{"exchangeCode", "noCode"}}));  // no identity yet: no "GUID"
    const std::string guid = backend.Guids().at(0);
    EXPECT_EQ(SatsAPI::savedGUID(), guid);
    // The game login carries the game ID in plain, since the key for enciphering "data" comes only
    // with its reply.
    EXPECT_EQ(backend.Requests("Sats/loginGame").at(0).body, (JsonNode{{"GUID", guid}, {"gameID", "hole-game"}}));
    EXPECT_EQ(SatsAPI::savedSatspKey(), backend.publicKeyPem());
    EXPECT_EQ(SatsAPI::gameID(), "hole-game");
    for (const char* path : {"Sats/getGameData", "Sats/getSpindata", "Sats/getGameStreakData", "Sats/getUserStreakData"}) {
        const auto r = backend.Requests(path).at(0);
        EXPECT_EQ(r.body["GUID"], guid) << path;
        // Deciphering works only if the client enciphered with the public key the game login has
        // just delivered, so this checks the stored key in use.
        EXPECT_TRUE(r.dataDeciphered) << path;
        EXPECT_EQ(r.data, (JsonNode{{"gameID", "hole-game"}})) << path;
    }
    // An unlinked wallet is the text "null", not an empty string, and isWalletLinked() must read
    // that text as not linked.
    EXPECT_EQ(SatsAPI::WalletUserName, "null");
    EXPECT_FALSE(SatsAPI::isWalletLinked());
    // One comparison covers the seven counters in order. Exactly 1 is required, so an event raised
    // twice fails as well as one never raised.
    EXPECT_EQ((std::vector<int>{loggedIn, loggedInGame, wallet, gameData, allStreak, userStreak, spins}),
              (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(SatsAPI::streakData->data.size(), 7u);
    EXPECT_EQ(SatsAPI::spinData->spinData.size(), 8u);
    EXPECT_TRUE(SatsAPI::userStreakData->canClaim);
}

// Tests the length limit from both sides: six characters count as no identity and get replaced by
// the backend's GUID, while the longer GUID is sent back after a restart.
TEST_F(SatsAPITest, SavedIdentityIsSentOnlyWhenLongerThanSixCharacters) {
    SatsAPI::savedGUID("abcdef");  // exactly 6: no identity
    MakeClient();
    Settle();
    EXPECT_FALSE(backend.Requests("login").at(0).body.contains("GUID"));

    // A restart with the identity the backend gave keeps the same player.
    const std::string guid = SatsAPI::savedGUID();
    // Without this the second half could pass for the wrong reason: a GUID of six characters or
    // fewer would not be sent at all.
    ASSERT_GT(guid.size(), 6u);
    // Destroying the client and then resetting the statics imitates a new process. The saved GUID
    // must survive both, as it would on a real restart.
    engine::DestroyImmediate(clientObject.Get());
    SatsAPI::ResetStaticState();
    backend.ClearRequests();
    MakeClient();
    Settle();
    EXPECT_EQ(backend.Requests("login").at(0).body["GUID"], guid);
    EXPECT_EQ(SatsAPI::savedGUID(), guid);
    // Still one GUID after two logins: the second login found the first player and created no
    // other.
    EXPECT_EQ(backend.Guids().size(), 1u);
}

// Two timers are at work. Each round below advances 3.9 + 0.2 = 4.1 s, so the five sends fall at
// about 0, 4.1, 8.2, 12.3 and 16.4 s, and the 25 s check then starts a new login.
TEST_F(SatsAPITest, LoginRepeatsEvery25SecondsUntilItSucceeds) {
    backend.http().SetFault("/login", LoopbackFault{.dropConnection = true});
    MakeClient();
    // First send plus four resends 4 s apart, then the failure; the 25 s check sends again.
    ASSERT_TRUE(SettleUntil([&] { return backend.http().RequestCount("/login") == 1; }));
    for (int send = 2; send <= 5; ++send) {
        ASSERT_TRUE(Settle());  // the failure is in: the 4 s wait starts now
        Advance(3.9f);
        Settle();
        // At 3.9 s the count must still be that of the round before, for example 1 while waiting
        // for send 2. The extra 0.2 s then crosses the 4 s limit.
        EXPECT_EQ(backend.http().RequestCount("/login"), static_cast<std::size_t>(send - 1));
        Advance(0.2f);
        ASSERT_TRUE(SettleUntil([&] { return backend.http().RequestCount("/login") == static_cast<std::size_t>(send); }));
    }
    Settle();
    EXPECT_FALSE(SatsAPI::isLoggedIn);
    // Cleared before the clock moves on, otherwise the send started by the 25 s check would be
    // dropped too.
    backend.http().ClearFault("/login");
    // 25.0 - 16.4 + 0.3 = 8.9 s, which takes the clock from 16.4 to 25.3 s, just past the check.
    Advance(25.0f - 16.4f + 0.3f);  // the check is due 25 s after the first send
    Settle();
    EXPECT_TRUE(SatsAPI::isLoggedIn);
    EXPECT_EQ(backend.Requests("login").size(), 1u);  // the dropped sends never reached the backend's handler
}

TEST_F(SatsAPITest, GameLoginFailureKeepsLoginButFetchesNothing) {
    backend.http().SetFault("/Sats/loginGame", LoopbackFault{.status = 500});
    MakeClient();
    ASSERT_TRUE(SettleUntil([&] { return SatsAPI::isLoggedIn; }));
    // Four rounds of 4.1 s let all four resends of the game login fail. That is 16.4 s in total,
    // so the test ends with the failure final.
    for (int i = 0; i < 4; ++i) {
        Advance(4.1f);
        Settle();
    }
    EXPECT_TRUE(SatsAPI::isLoggedIn);
    // No key and no game data: the fetches start only after a successful game login, while the
    // login itself stays valid.
    EXPECT_TRUE(SatsAPI::savedSatspKey().empty());
    EXPECT_FALSE(SatsAPI::localGameData.has_value());
    EXPECT_EQ(backend.Requests("Sats/getGameData").size(), 0u);
}

// ---- 2. Transport ------------------------------------------------------------------------------

TEST_F(SatsAPITest, FailedPostIsSentFiveTimesFourSecondsApartThenReportsTheError) {
    SatsAPI* api = LoggedInClient();
    backend.http().SetFault("/Sats/getGameData", LoopbackFault{.status = 500});
    // This empties the backend's own list but not the count kept by backend.http(), which is why
    // the counts below start one higher.
    backend.ClearRequests();
    int calls = 0;
    // Starts as true so that the false seen at the end can only come from the callback.
    bool okSeen = true;
    JsonNode replySeen;
    api->Post("Sats/getGameData", JsonNode{{"GUID", SatsAPI::savedGUID()}}, [&](bool ok, const JsonNode& reply) {
        ++calls;
        okSeen = ok;
        replySeen = reply;
    });
    ASSERT_TRUE(SettleUntil([&] { return backend.http().RequestCount("/Sats/getGameData") == 2; }));  // +1 from login
    // In each round the count equals send until the 4 s are up and send + 1 afterwards. The first
    // round goes from 2 to 3, the last from 5 to 6, which is five sends plus the one from the
    // login.
    for (std::size_t send = 2; send <= 5; ++send) {
        ASSERT_TRUE(Settle());  // the failure is in: the 4 s wait starts now
        Advance(3.9f);
        Settle();
        EXPECT_EQ(backend.http().RequestCount("/Sats/getGameData"), send);  // nothing before the 4 s are up
        EXPECT_EQ(calls, 0);
        Advance(0.2f);
        // The second condition ends the wait early if the callback comes too soon. The checks on
        // the count and on calls then report it, in place of a timeout here.
        ASSERT_TRUE(SettleUntil([&] { return backend.http().RequestCount("/Sats/getGameData") == send + 1 || calls > 0; }));
    }
    ASSERT_TRUE(SettleUntil([&] { return calls == 1; }));
    // Ten more seconds would be enough for two further resends, so unchanged counts prove that the
    // fifth failure is final.
    Advance(10.0f);
    Settle();
    EXPECT_EQ(backend.http().RequestCount("/Sats/getGameData"), 6u);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(okSeen);
    ASSERT_TRUE(replySeen.contains("error"));
    EXPECT_EQ(replySeen.size(), 1u);
    // The error is logged once for the whole post, not once per failed send.
    EXPECT_EQ(log.Count(LogType::Error, "Cindrow POST Error:"), 1);
}

TEST_F(SatsAPITest, GetKeepsItsMethodOnResends) {
    LoggedInClient();
    backend.http().SetFault("/getWithdrawLimit", LoopbackFault{.dropConnection = true});
    backend.http().ClearRequests();
    // -1 marks "no answer yet". Neither the fallback of 300 nor the backend's 500 can be mistaken
    // for it.
    std::int32_t limit = -1;
    SatsAPI::GetWithdrawLimit([&](std::int32_t value) { limit = value; });
    // The connection is dropped on all five sends. Each round waits for its send and for its
    // failure before moving the clock, since the 4 s wait starts at the failure.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(SettleUntil([&] { return backend.http().RequestCount("/getWithdrawLimit") == static_cast<std::size_t>(i + 1); }));
        ASSERT_TRUE(Settle());
        Advance(4.1f);
    }
    ASSERT_TRUE(SettleUntil([&] { return limit != -1; }));
    // The caller gets the default of 300 after the last failure, not an error and not silence.
    EXPECT_EQ(limit, 300);
    // Checks the first send and the resends alike. A resend built like a post would show up here
    // through its method, a body or a content type.
    for (const auto& r : backend.http().Requests()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_TRUE(r.body.empty());
        EXPECT_TRUE(r.Header("Content-Type").empty());
    }
    EXPECT_EQ(log.Count(LogType::Error, "Cindrow GET Error:"), 1);
}

// A redirect to another server (another port of this host), or one that would send the body
// again on the backend's own origin, is not followed: the send counts as failed and is resent
// to the backend's address; the body never reaches another address.
TEST_F(SatsAPITest, RedirectsNeitherLeaveTheBackendNorSendTheBodyAgain) {
    SatsAPI* api = LoggedInClient();
    // A second server on a port of its own counts as another origin even though the host is the
    // same.
    engine::testing::LoopbackServer elsewhere;
    // Both methods are routed because a client that follows a 302 usually turns a POST into a GET,
    // while 307 and 308 keep the POST. Either way a followed redirect would leave a request here.
    for (const char* method : {"GET", "POST"}) {
        elsewhere.Route(method, "/Sats/getGameData", engine::testing::LoopbackReply{200, "{}", "application/json"});
    }
    struct Case {
        std::string location;
        int status;
    };
    // The first three lead to the other server. The last two stay on the backend's origin, where
    // 307 and 308 would still repeat the method and body.
    const Case cases[] = {
        {elsewhere.url("/Sats/getGameData"), 307},
        {elsewhere.url("/Sats/getGameData"), 308},
        {elsewhere.url("/Sats/getGameData"), 302},
        {backend.baseUrl() + "/moved", 307},
        {backend.baseUrl() + "/moved", 308},
    };
    for (const auto& c : cases) {
        backend.http().SetFault("/Sats/getGameData", LoopbackFault{.redirectTo = c.location, .redirectStatus = c.status});
        // Clearing at the HTTP level also resets the counts, so each case starts from 0 and must
        // reach exactly 5.
        backend.http().ClearRequests();
        int calls = 0;
        JsonNode replySeen;
        api->Post("Sats/getGameData", JsonNode{{"GUID", SatsAPI::savedGUID()}}, [&](bool ok, const JsonNode& reply) {
            ++calls;
            EXPECT_FALSE(ok);
            replySeen = reply;
        });
        // Five rounds at most: each settles one failed send and then passes its 4 s wait. The
        // fifth round ends with the callback, so it does not advance.
        for (int i = 0; i < 5 && calls == 0; ++i) {
            ASSERT_TRUE(Settle());
            if (calls == 0) Advance(4.1f);
        }
        ASSERT_TRUE(SettleUntil([&] { return calls == 1; })) << c.location;
        EXPECT_EQ(backend.http().RequestCount("/Sats/getGameData"), 5u) << c.location;
        // /moved has no reason to be asked for except by following the redirect, so 0 shows that
        // the same-origin cases were not followed either.
        EXPECT_EQ(backend.http().RequestCount("/moved"), 0u) << c.location;
        // For the first case the text is "HTTP 307: a redirect that is not followed". The caller
        // learns the status but not the target address.
        EXPECT_EQ(replySeen.value("error", ""), "HTTP " + std::to_string(c.status) + ": a redirect that is not followed");
    }
    // Checked once after all cases, since nothing clears this server's requests between them.
    EXPECT_TRUE(elsewhere.Requests().empty());
}

TEST_F(SatsAPITest, PostBodyIsCompactAsciiJsonWithOnlyTheContentType) {
    SatsAPI* api = LoggedInClient();
    backend.http().ClearRequests();
    // The phrase holds a two-byte and a three-byte UTF-8 character. Each becomes a single question
    // mark whatever its length, giving "caf? ?!".
    api->Post("Captcha/Verify", JsonNode{{"GUID", SatsAPI::savedGUID()}, {"phrase", "caf\xC3\xA9 \xE2\x82\xAC!"}}, nullptr);
    Settle();
    const auto r = backend.http().Requests().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    // Compared as raw text and not as parsed JSON, because only the text shows that there are no
    // spaces and no bytes outside ASCII.
    EXPECT_EQ(r.body, "{\"GUID\":\"" + SatsAPI::savedGUID() + "\",\"phrase\":\"caf? ?!\"}");
}

// ---- 3. Backend functions ----------------------------------------------------------------------

TEST_F(SatsAPITest, GetRewardAddsTheRewardToTheHeldBalance) {
    LoggedInClient();
    int gameData = 0;
    // Added after the login, so the event raised by the login's own fetch is not counted.
    SatsAPI::onGotGameData.Add([&] { ++gameData; });
    // Two calls without settling in between: both replies must add their 2.0 to the same held
    // balance, giving 4.0 without one overwriting the other.
    SatsAPI::GetReward();
    SatsAPI::GetReward();
    Settle();
    EXPECT_DOUBLE_EQ(SatsAPI::SatsBalance(), 4.0);
    EXPECT_DOUBLE_EQ(backend.Balance(SatsAPI::savedGUID()), 4.0);
    // Each reward raises the game-data event, though the only fetch was the one made during the
    // login.
    EXPECT_EQ(gameData, 2);
    EXPECT_EQ(backend.Requests("Sats/getGameData").size(), 1u);  // no further fetch
    EXPECT_EQ(backend.Requests("Sats/getReward").at(1).data, (JsonNode{{"gameID", "hole-game"}}));
}

TEST_F(SatsAPITest, GetRewardBeforeAnyGameRecordAddsNothingLocally) {
    backend.http().SetFault("/Sats/getGameData", LoopbackFault{.status = 500});
    MakeClient();
    // Waits for the key and not for the whole chain: the game-data fetch keeps failing here, and
    // the reward needs only the key to encipher its data.
    ASSERT_TRUE(SettleUntil([] { return !SatsAPI::savedSatspKey().empty(); }));
    SatsAPI::GetReward();
    ASSERT_TRUE(SettleUntil([&] { return backend.Requests("Sats/getReward").size() == 1; }));
    Settle();
    // The backend credits 2.0, but the client must not invent a game record just to hold it. A
    // later fetch would bring the true balance.
    EXPECT_FALSE(SatsAPI::localGameData.has_value());
    EXPECT_DOUBLE_EQ(backend.Balance(SatsAPI::savedGUID()), 2.0);
}

TEST_F(SatsAPITest, WatchedAdReportsRevenueWithThePiggyBankDraw) {
    LoggedInClient();
    // A chance of 1 and, further down, of 0 turns the random draw into a fixed result, so
    // "addToPiggy" can be tested for both values.
    SatsAPI::addToPiggyBankChance = 1.0f;
    SatsAPI::WatchedAd(0.0);  // revenue 0 is still reported
    Settle();
    SatsAPI::addToPiggyBankChance = 0.0f;
    SatsAPI::WatchedAd(0.0125);
    Settle();
    const auto reports = backend.Requests("Sats/watchedAd");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].data, (JsonNode{{"gameID", "hole-game"}, {"adRevenue", 0}, {"addToPiggy", true}}));
    EXPECT_EQ(reports[1].data["adRevenue"].get<double>(), 0.0125);
    EXPECT_EQ(reports[1].data["addToPiggy"], false);
    // The stored value is the one from the latest report, held in single precision. The report
    // itself carries the exact double, which is why the check on reports[1] needs no tolerance.
    EXPECT_FLOAT_EQ(SatsAPI::lastAdRevenue(), 0.0125f);
}

// The revenue is taken when the reward is requested, not when it is sent. 0.02 is stored, the
// request takes it, 0.5 overwrites the store during the wait, and the request still goes out with
// 0.02.
TEST_F(SatsAPITest, VideoRewardCarriesTheRevenueStoredWhenBuiltAndClearsIt) {
    LoggedInClient();
    SatsAPI::WatchedAd(0.02);
    Settle();
    backend.ClearRequests();
    SatsAPI::GetGameRVReward();
    SatsAPI::WatchedAd(0.5);  // a banner during the 0.2 s wait
    Settle();
    EXPECT_EQ(backend.Requests("Sats/getGameRVReward").size(), 0u);  // not before 0.2 s
    Advance(0.3f);
    Settle();
    const auto sent = backend.Requests("Sats/getGameRVReward");
    ASSERT_EQ(sent.size(), 1u);
    // The value passed through single precision, where 0.02 has no exact form, so it is compared
    // within 1e-6.
    EXPECT_NEAR(sent[0].data["adRevenue"].get<double>(), 0.02, 1e-6);
    // The list was cleared after the login, so this single fetch is the refresh that follows the
    // reward.
    EXPECT_EQ(backend.Requests("Sats/getGameData").size(), 1u);
    // Even the 0.5 stored during the wait is gone, so the next video reward starts from 0.
    EXPECT_FLOAT_EQ(SatsAPI::lastAdRevenue(), 0.0f);
    EXPECT_DOUBLE_EQ(SatsAPI::SatsBalance(), backend.Balance(SatsAPI::savedGUID()));
    EXPECT_GT(SatsAPI::SatsBalance(), 10.0);
}

TEST_F(SatsAPITest, DoubleLastRewardFetchesTheNewBalance) {
    LoggedInClient();
    SatsAPI::GetReward();
    Settle();
    SatsAPI::DoubleLastReward();
    Settle();
    EXPECT_EQ(backend.Requests("Sats/doubleLastReward").at(0).data, (JsonNode{{"gameID", "hole-game"}}));
    // The reward gave 2.0 and doubling it adds another 2.0 on the backend. The client shows 4.0 by
    // asking for its game data again.
    EXPECT_DOUBLE_EQ(SatsAPI::SatsBalance(), 4.0);
}

TEST_F(SatsAPITest, SpinsTwiceADayThenTheRefusalStillRaisesItsRecord) {
    LoggedInClient();
    std::vector<SpinRewardData> results;
    SatsAPI::onGotSpinRewardData.Add([&](const SpinRewardData& r) { results.push_back(r); });
    // Each spin settles before the next, so the results arrive in order and the third one meets a
    // daily count of 2.
    for (int i = 0; i < 3; ++i) {
        SatsAPI::DoSpin();
        Settle();
    }
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].success);
    EXPECT_TRUE(results[1].success);
    EXPECT_FALSE(results[2].success);
    // A refused spin still reaches the listeners, with success false and reward 0, so a screen
    // waiting for a result is not left hanging.
    EXPECT_EQ(results[2].reward, 0.0);
    EXPECT_DOUBLE_EQ(backend.Balance(SatsAPI::savedGUID()), results[0].reward + results[1].reward);
    EXPECT_EQ(backend.Requests("Sats/doSpin").at(0).data, (JsonNode{{"gameID", "hole-game"}}));
    // The held spin record dates from the login, before any spin, so it has to be fetched again
    // before its count can read 2.
    SatsAPI::GetSpinData();
    Settle();
    EXPECT_EQ(SatsAPI::spinData->playerData.dailySpinCount, 2.0);
    // With two spins used today canSpin() turns false while isRVSpin() is true.
    EXPECT_FALSE(SatsAPI::spinData->playerData.canSpin());
    EXPECT_TRUE(SatsAPI::spinData->playerData.isRVSpin());
}

// Listeners get a default record when the reply cannot be read: no spin entries, lastSpin "0" and
// canSpin() true. The name asks for care in callers, because an empty table here means failure,
// not a backend without spins.
TEST_F(SatsAPITest, FailedSpinRequestsStillRaiseDefaultRecords) {
    LoggedInClient();
    backend.http().SetFault("/Sats/getSpindata", LoopbackFault{.replaceBody = std::string("not json")});
    int raised = 0;
    SatsAPI::onGotSpinData.Add([&](const SpinData& d) {
        ++raised;
        EXPECT_TRUE(d.spinData.empty());
        EXPECT_EQ(d.playerData.lastSpin, "0");
        EXPECT_TRUE(d.playerData.canSpin());
    });
    SatsAPI::GetSpinData();
    Settle();
    // Raised without any Advance(), so an unreadable body is reported at once and waits for no 4 s
    // resend.
    EXPECT_EQ(raised, 1);
}

TEST_F(SatsAPITest, StreakClaimCallsBackThenRefreshesStreakAndBalance) {
    LoggedInClient();
    std::vector<bool> results;
    SatsAPI::ClaimUserDailyReward([&](bool ok) { results.push_back(ok); });
    Settle();
    SatsAPI::ClaimUserDailyReward([&](bool ok) { results.push_back(ok); });  // refused: already claimed today
    Settle();
    // The callback carries the backend's verdict: the first claim is true, and the second on the
    // same day is false although its request went through.
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_FALSE(SatsAPI::userStreakData->canClaim);
    EXPECT_EQ(SatsAPI::userStreakData->currentStreak, 1.0);
    // The one accepted claim brought 5.0, and the refused one added nothing.
    EXPECT_DOUBLE_EQ(SatsAPI::SatsBalance(), 5.0);
    EXPECT_EQ(backend.Requests("Sats/claimUserStreak").at(0).data, (JsonNode{{"gameID", "hole-game"}}));
}

TEST_F(SatsAPITest, EmptyStreakTableStillRaisesItsEvent) {
    auto options = SharedKeyOptions();
    options.streakRewards.clear();
    // A second backend with an empty streak table but the shared key options. The address has to
    // point to it before MakeClient(), because the client starts its login there.
    testsupport::RewardBackend empty(options);
    SatsAPI::devServerAddress = empty.baseUrl();
    int raised = 0;
    SatsAPI::onGotAllStreakData.Add([&] { ++raised; });
    MakeClient();
    Settle();
    EXPECT_EQ(raised, 1);
    // An empty table is stored as a present but empty record, which differs from no record at all.
    ASSERT_TRUE(SatsAPI::streakData.has_value());
    EXPECT_TRUE(SatsAPI::streakData->data.empty());
}

TEST_F(SatsAPITest, WithdrawLimitIsFetchedOnceAndCached) {
    SatsAPI* api = LoggedInClient();
    backend.http().ClearRequests();
    // The getter never waits: it returns the default of 300 at once and starts the fetch. Only
    // reads after the reply see the backend's 500.
    EXPECT_EQ(SatsAPI::withdrawLimit(), 300);
    EXPECT_EQ(SatsAPI::withdrawLimit(), 300);  // a second read while the first fetch runs sends nothing
    Settle();
    EXPECT_EQ(backend.http().RequestCount("/getWithdrawLimit"), 1u);
    EXPECT_EQ(SatsAPI::withdrawLimit(), 500);
    EXPECT_EQ(api->currentWithdrawLimit, 500);
    Settle();
    // No new request after the reads that followed the reply: the cached 500 answers them.
    EXPECT_EQ(backend.http().RequestCount("/getWithdrawLimit"), 1u);
}

// Without a client object nothing can be sent, so the getter must fall back to its default and not
// rely on an instance.
TEST_F(SatsAPITest, WithdrawLimitWithoutAClientIs300) { EXPECT_EQ(SatsAPI::withdrawLimit(), 300); }

TEST_F(SatsAPITest, PayoutSendsTheGamertagOnlyWhenGivenAndRefreshesTheBalance) {
    LoggedInClient();
    const std::string guid = SatsAPI::savedGUID();
    // Sets the balance on the backend only. The client learns of it through the refresh after the
    // payout, by which time the 40 are consumed.
    backend.SetBalance(guid, 40);
    std::vector<JsonNode> replies;
    SatsAPI::requestPayout(std::string("neo"), [&](bool ok, const JsonNode& reply) {
        EXPECT_TRUE(ok);
        replies.push_back(reply);
    });
    Settle();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["success"], true);
    EXPECT_EQ(replies[0]["consumed"], 40);
    EXPECT_EQ(backend.Requests("Sats/requestCashout").at(0).data, (JsonNode{{"gameID", "hole-game"}, {"gamertag", "neo"}}));
    EXPECT_DOUBLE_EQ(SatsAPI::SatsBalance(), 0.0);
    EXPECT_DOUBLE_EQ(SatsAPI::localGameData->satsConsumed, 40.0);

    // With no gamertag the member is left out of the data altogether, not sent empty. The backend
    // then finds no linked account and refuses, so the list of payouts stays at one.
    SatsAPI::requestPayout(std::nullopt, [&](bool, const JsonNode& reply) { replies.push_back(reply); });
    Settle();
    EXPECT_EQ(backend.Requests("Sats/requestCashout").at(1).data, (JsonNode{{"gameID", "hole-game"}}));
    EXPECT_EQ(replies.at(1)["error"], "No account linked");
    ASSERT_EQ(backend.Payouts().size(), 1u);
    EXPECT_EQ(backend.Payouts()[0].destination, "neo");
}

TEST_F(SatsAPITest, CaptchaFunctionsSendPlainIdentityAndPhrase) {
    LoggedInClient();
    const std::string guid = SatsAPI::savedGUID();
    JsonNode image, verdict, verified;
    SatsAPI::GetCaptcha([&](const JsonNode& r) { image = r; });
    Settle();
    ASSERT_TRUE(image["png"]["data"].is_array());
    // The phrase exists only after GetCaptcha has run for this GUID, so the three calls are
    // settled one by one.
    SatsAPI::VerifyCaptcha(backend.CaptchaPhrase(guid), [&](const JsonNode& r) { verdict = r; });
    Settle();
    SatsAPI::CaptchaVerified([&](const JsonNode& r) { verified = r; });
    Settle();
    EXPECT_EQ(verdict["success"], true);
    EXPECT_EQ(verified["success"], true);
    // The whole body is compared, so an extra member such as "data" would fail: captcha calls
    // carry the identity in plain.
    EXPECT_EQ(backend.Requests("Captcha/GetCaptcha").at(0).body, (JsonNode{{"GUID", guid}}));
    EXPECT_EQ(backend.Requests("Captcha/Verify").at(0).body["GUID"], guid);
    EXPECT_EQ(backend.Requests("Captcha/verified").at(0).body, (JsonNode{{"GUID", guid}}));
}

TEST_F(SatsAPITest, WalletLinkAndUnlinkLogInAgain) {
    LoggedInClient();
    const std::string guid = SatsAPI::savedGUID();
    // The verifier of the link attempt and the S256 challenge the authorize page was given.
    const std::string verifier = "dBytkGrV7XUM-uB69V58vsaQZE0r9z_pB2iCFRQUiHi";
    // With S256 the challenge is the SHA-256 hash of the verifier in unpadded base64url. The code
    // is bound to it, and the backend accepts the link only with the matching verifier.
    const std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";
    SatsAPI::WalletVerifier(verifier);
    SatsAPI::WalletState("1b4e28ba-2fa1-41d2-883f-0016d3cca427");
    const std::string code = backend.IssueAuthorizationCode(challenge, "satoshi_fan");
    int walletUpdates = 0;
    SatsAPI::onWalletUpdated.Add([&] { ++walletUpdates; });

    SatsAPI::OnLinkedWallet(code, "another-state");  // not the stored state: nothing sent
    Settle();
    EXPECT_EQ(backend.Requests("linkWallet").size(), 0u);

    backend.ClearRequests();
    // The same code still works, since the attempt with the wrong state never sent it.
    SatsAPI::OnLinkedWallet(code, "1b4e28ba-2fa1-41d2-883f-0016d3cca427");
    Settle();
    EXPECT_EQ(backend.Requests("linkWallet").at(0).body,
              (JsonNode{{"code", code}, {"verifier", verifier}, {"GUID", guid}, {"state", "1b4e28ba-2fa1-41d2-883f-0016d3cca427"}}));
    // A successful link is followed directly by a login, whose reply brings the linked user name.
    EXPECT_EQ(backend.Paths().at(1), "login");
    EXPECT_EQ(SatsAPI::WalletUserName, "satoshi_fan");
    EXPECT_TRUE(SatsAPI::isWalletLinked());
    EXPECT_GE(walletUpdates, 2);  // the link's own, then the login's

    SatsAPI::UnlinkWallet();
    Settle();
    EXPECT_EQ(backend.Requests("logOutWallet").at(0).body, (JsonNode{{"GUID", guid}}));
    EXPECT_FALSE(SatsAPI::isWalletLinked());
}

TEST_F(SatsAPITest, WalletLinkWithAWrongVerifierIsRefused) {
    LoggedInClient();
    SatsAPI::WalletVerifier("not-the-verifier-of-this-challenge-at-all-xx");
    // The state matches on purpose, so the request really goes out and it is the backend that
    // refuses it.
    SatsAPI::WalletState("s");
    const std::string code = backend.IssueAuthorizationCode("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", "x");
    int walletUpdates = 0;
    SatsAPI::onWalletUpdated.Add([&] { ++walletUpdates; });
    backend.ClearRequests();
    SatsAPI::OnLinkedWallet(code, "s");
    Settle();
    // A refusal still raises the wallet event once, so a waiting screen can update, but it starts
    // no new login.
    EXPECT_EQ(walletUpdates, 1);
    EXPECT_EQ(backend.Requests("login").size(), 0u);
    EXPECT_FALSE(SatsAPI::isWalletLinked());
}

// ---- 4. Faults ---------------------------------------------------------------------------------

TEST_F(SatsAPITest, LoginReplyWithoutIdentityNeverWipesTheStoredOne) {
    LoggedInClient();
    const std::string guid = SatsAPI::savedGUID();
    engine::DestroyImmediate(clientObject.Get());
    SatsAPI::ResetStaticState();
    // Set before the new client exists, because its login starts on creation. The reply then
    // succeeds but holds no GUID, which must count as a failed login and not as an empty identity
    // to store.
    backend.SetOmitGuid(true);
    MakeClient();
    Settle();
    EXPECT_EQ(SatsAPI::savedGUID(), guid);
    EXPECT_FALSE(SatsAPI::isLoggedIn);  // the player sees no sats yet; the 25 s check retries
    backend.SetOmitGuid(false);
    Advance(25.1f);
    Settle();
    EXPECT_TRUE(SatsAPI::isLoggedIn);
    EXPECT_EQ(SatsAPI::savedGUID(), guid);
}

// One row per way a game login can deliver no usable key. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores.
struct KeyFault {
    const char* name;
    int keyKind;  // 0: no "publicKey", 1: not PEM, 2: a 1024-bit key
};

class SatsAPIKeyFaultTest : public SatsAPITest, public ::testing::WithParamInterface<KeyFault> {};

TEST_P(SatsAPIKeyFaultTest, GameLoginWithoutAUsableKeyKeepsTheStoredKey) {
    // The stored key is the backend's real one, so the comparison at the end fails if the faulty
    // reply replaces it or clears it.
    SatsAPI::savedSatspKey(backend.publicKeyPem());  // a key from an earlier run
    switch (GetParam().keyKind) {
        case 0: backend.SetOmitPublicKey(true); break;
        case 1: backend.SetPublicKeyOverride("-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n"); break;
        default: backend.SetPublicKeyOverride(testsupport::RewardBackend::MakeKeyPair(1024).second); break;
    }
    int loggedInGame = 0;
    SatsAPI::onLoggedInGame.Add([&] { ++loggedInGame; });
    MakeClient();
    Settle();
    EXPECT_TRUE(SatsAPI::isLoggedIn);
    EXPECT_EQ(loggedInGame, 0);
    EXPECT_EQ(SatsAPI::savedSatspKey(), backend.publicKeyPem());
    // The chain stops even though an older key is stored: without a good key in this reply there
    // is no event and no fetch.
    EXPECT_EQ(backend.Requests("Sats/getGameData").size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, SatsAPIKeyFaultTest,
                         ::testing::Values(KeyFault{"NoKey", 0}, KeyFault{"NotPem", 1}, KeyFault{"Short", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReplyFault {
    const char* name;
    LoopbackFault fault;
};

class SatsAPIReplyFaultTest : public SatsAPITest, public ::testing::WithParamInterface<ReplyFault> {};

// A game-data fetch under each transport fault: the caller hears of the failure exactly once,
// the held record stays, the program does not crash.
TEST_P(SatsAPIReplyFaultTest, FailureReachesTheCallerOnceAndKeepsTheRecord) {
    SatsAPI* api = LoggedInClient();
    // Makes the TooSlow row fail, since its delay of 1500 ms exceeds this limit of 1 s.
    SatsAPI::requestTimeoutSeconds = 1;
    // Gives the held record a balance other than 0, so that a record wiped by a failed fetch would
    // be noticed.
    SatsAPI::GetReward();
    Settle();
    const double balance = SatsAPI::SatsBalance();
    backend.http().SetFault("/Sats/getGameData", GetParam().fault);
    int calls = 0;
    bool okSeen = true;
    api->Post("Sats/getGameData", JsonNode{{"GUID", SatsAPI::savedGUID()}}, [&](bool ok, const JsonNode& reply) {
        ++calls;
        okSeen = ok;
        EXPECT_TRUE(reply.contains("error"));
    });
    // The direct post only reports to its callback. This call takes the path that normally
    // replaces the held record, so it is the one that could damage it.
    SatsAPI::GetGameData();
    // Works for both kinds of failure: those reported at once leave the loop after the first
    // round, those resent every 4 s need up to five.
    for (int i = 0; i < 5 && calls == 0; ++i) {
        ASSERT_TRUE(Settle());
        if (calls == 0) Advance(4.1f);
    }
    ASSERT_TRUE(SettleUntil([&] { return calls == 1; }));
    Settle();
    EXPECT_FALSE(okSeen);
    EXPECT_DOUBLE_EQ(SatsAPI::SatsBalance(), balance);
}

// Some rows fail the exchange itself. Others answer with a body that is no JSON object: "[1,2]" is
// valid JSON and must be refused all the same, and so must an empty body.
INSTANTIATE_TEST_SUITE_P(
    Faults, SatsAPIReplyFaultTest,
    ::testing::Values(ReplyFault{"Status500", LoopbackFault{.status = 500}},
                      ReplyFault{"Status404", LoopbackFault{.status = 404}},
                      ReplyFault{"Dropped", LoopbackFault{.dropConnection = true}},
                      ReplyFault{"NotJson", LoopbackFault{.replaceBody = std::string("<html>oops")}},
                      ReplyFault{"JsonArray", LoopbackFault{.replaceBody = std::string("[1,2]")}},
                      ReplyFault{"EmptyBody", LoopbackFault{.replaceBody = std::string("")}},
                      ReplyFault{"CutShort", LoopbackFault{.dropAfterBytes = std::size_t{5}}},
                      ReplyFault{"TooSlow", LoopbackFault{.delay = std::chrono::milliseconds(1500)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SatsAPITest, RequestThatCannotBeEncipheredFailsAtOnceWithoutBeingSent) {
    LoggedInClient();
    backend.ClearRequests();
    std::vector<bool> results;
    // 300 characters make the data too long to encipher with the key, so there is nothing valid to
    // send and nothing worth resending.
    SatsAPI::requestPayout(std::string(300, 'x'), [&](bool ok, const JsonNode& reply) {
        results.push_back(ok);
        EXPECT_TRUE(reply.contains("error"));
    });
    EXPECT_EQ(results, (std::vector<bool>{false}));  // at once, no wait
    Settle();
    EXPECT_EQ(backend.Requests("Sats/requestCashout").size(), 0u);

    // A stored key that cannot be read is not the same as no key: here the request fails at once,
    // while without a key it goes out with "noPKey" as its data.
    SatsAPI::savedSatspKey("-----BEGIN PUBLIC KEY-----\ngarbage\n-----END PUBLIC KEY-----\n");
    bool claimed = true;
    SatsAPI::ClaimUserDailyReward([&](bool ok) { claimed = ok; });
    // Checked before settling, because the callback must run inside the call. The flag starts as
    // true to prove that it did.
    EXPECT_FALSE(claimed);
    Settle();
    EXPECT_EQ(backend.Requests("Sats/claimUserStreak").size(), 0u);
}

TEST_F(SatsAPITest, WithoutAKeyTheDataIsNoPKeyAndStillSent) {
    // With the game login failing, the client has an identity but never gets a key.
    backend.http().SetFault("/Sats/loginGame", LoopbackFault{.status = 500});
    MakeClient();
    ASSERT_TRUE(SettleUntil([] { return SatsAPI::isLoggedIn; }));
    SatsAPI::GetReward();
    ASSERT_TRUE(SettleUntil([&] { return backend.Requests("Sats/getReward").size() == 1; }));
    const auto r = backend.Requests("Sats/getReward").at(0);
    EXPECT_EQ(r.body["data"], "noPKey");
    EXPECT_FALSE(r.dataDeciphered);
    EXPECT_EQ(log.Count(LogType::Error, "Tried to encrypt data but no certificate has been saved"), 1);
}

// ---- 5. Secrets in the log ---------------------------------------------------------------------

TEST_F(SatsAPITest, NoSecretReachesTheLogInAScriptedSession) {
    LoggedInClient();
    const std::string guid = SatsAPI::savedGUID();
    backend.SetBalance(guid, 30);
    SatsAPI::WatchedAd(0.01);
    SatsAPI::GetReward();
    SatsAPI::requestPayout(std::string("tag"), nullptr);
    SatsAPI::WalletVerifier("dBytkGrV7XUM-uB69V58vsaQZE0r9z_pB2iCFRQUiHi");
    SatsAPI::WalletState("1b4e28ba-2fa1-41d2-883f-0016d3cca427");
    const std::string code = backend.IssueAuthorizationCode("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", "fan");
    SatsAPI::OnLinkedWallet(code, "1b4e28ba-2fa1-41d2-883f-0016d3cca427");
    // The link must be complete before the unlink below, so that both leave their log entries.
    Settle();
    SatsAPI::UnlinkWallet();
    Settle();

    std::vector<std::string> secrets = {guid, code, "dBytkGrV7XUM-uB69V58vsaQZE0r9z_pB2iCFRQUiHi",
                                        "1b4e28ba-2fa1-41d2-883f-0016d3cca427", "BEGIN PUBLIC KEY"};
    // Key material without its PEM lines, and every ciphertext the backend received.
    const std::string pem = backend.publicKeyPem();
    // Skips the PEM header line and takes 40 characters of the key text, which catches a key
    // logged without its header.
    secrets.push_back(pem.substr(pem.find('\n') + 1, 40));
    for (const auto& r : backend.Requests()) {
        // The first 40 characters are enough to recognise a ciphertext, even one that was cut
        // short in the log.
        if (r.hadData) secrets.push_back(r.body["data"].get<std::string>().substr(0, 40));
    }
    const auto entries = log.Entries();
    // An empty log would pass the search below without proving anything.
    ASSERT_GT(entries.size(), 10u);
    for (const auto& entry : entries) {
        for (const auto& secret : secrets) {
            EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
        }
    }
    // Shows that the request is still logged, with its payload reduced to {}, so the secrets are
    // not absent merely because logging was off.
    EXPECT_GT(log.Count(LogType::Log, "trying post method: Sats/getReward with payload: {}"), 0);
}

}  // namespace
}  // namespace rewardstest
