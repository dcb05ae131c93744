// The account link against the local backend: the authorize address and its members, the
// deep-link return with its state check, the S256 check on the backend's side, the verifier
// and state cleared once the backend answered, and the re-login that brings the gamertag.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "engine/device/Browser.h"
#include "engine/resources/DeepLink.h"
#include "rewards/EncryptionHelper.h"
#include "tests/rewards/RewardsFixture.h"

namespace rewardstest {
namespace {

using engine::JsonNode;

// The value of one query member of an address ("" when absent).
std::string QueryValue(const std::string& url, const std::string& name) {
    const std::string key = (url.find("?" + name + "=") != std::string::npos ? "?" : "&") + name + "=";
    const auto at = url.find(key);
    if (at == std::string::npos) return {};
    const auto begin = at + key.size();
    return url.substr(begin, url.find('&', begin) - begin);
}

bool UrlSafe(const std::string& text) {
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    }
    return true;
}

class SatsAPIAccountLinkTest : public RewardsFixture {
protected:
    void SetUp() override {
        RewardsFixture::SetUp();
        engine::Browser::ClearOpenedUrls();
    }
    // Starts a link and returns the address the browser was asked to open.
    std::string StartLink() {
        SatsAPI::LinkWalletOAuth();
        return engine::Browser::openedUrls().back();
    }
};

TEST_F(SatsAPIAccountLinkTest, PkceVerifierAndChallengeAreUrlSafe43Characters) {
    const auto a = SatsAPI::GeneratePKCE();
    const auto b = SatsAPI::GeneratePKCE();
    for (const auto& p : {a, b}) {
        EXPECT_EQ(p.verifier.size(), 43u);
        EXPECT_EQ(p.challenge.size(), 43u);
        EXPECT_TRUE(UrlSafe(p.verifier)) << p.verifier;
        EXPECT_TRUE(UrlSafe(p.challenge)) << p.challenge;
        EXPECT_EQ(p.challenge, SatsAPI::URLEncode(EncryptionHelper::Base64Encode(SatsAPI::Sha256(p.verifier))));
    }
    EXPECT_NE(a.verifier, b.verifier);
    EXPECT_EQ(SatsAPI::URLEncode("a+b/c=="), "a-b_c");
}

TEST_F(SatsAPIAccountLinkTest, WholeLinkCompletesThroughTheDeepLinkAndLogsInAgain) {
    LoggedInClient();
    const std::string guid = SatsAPI::savedGUID();
    const std::string address = StartLink();
    EXPECT_EQ(address.rfind("https://payments.cindrow.com/v0/oauth2/authorize?redirect_uri=hole%3A%2F%2Frewards%2Fonwalletlinked"
                            "&scope=user&client_id=3d7e0a45-b29c-4f18-8e63-c5a0d91b27e4&response_type=code&code_challenge=",
                            0),
              0u)
        << address;
    const std::string challenge = QueryValue(address, "code_challenge");
    const std::string state = QueryValue(address, "state");
    EXPECT_EQ(QueryValue(address, "code_challenge_method"), "S256");
    EXPECT_EQ(challenge.size(), 43u);
    EXPECT_EQ(state.size(), 36u);
    EXPECT_EQ(state, SatsAPI::WalletState());
    const std::string verifier = SatsAPI::WalletVerifier();
    ASSERT_EQ(verifier.size(), 43u);

    // The payment service's page grants and sends the browser back to the game.
    const std::string code = backend.IssueAuthorizationCode(challenge, "satoshi_fan");
    backend.ClearRequests();
    engine::DeepLink::Open("hole://rewards/onwalletlinked?code=" + code + "&state=" + state);
    Settle();
    const auto link = backend.Requests("linkWallet");
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link[0].body, (JsonNode{{"code", code}, {"verifier", verifier}, {"GUID", guid}, {"state", state}}));
    EXPECT_EQ(backend.LinkedGamertag(guid), "satoshi_fan");  // the backend's S256 check held
    EXPECT_EQ(backend.Paths().at(1), "login");
    EXPECT_EQ(SatsAPI::WalletUserName, "satoshi_fan");
    EXPECT_TRUE(SatsAPI::WalletVerifier().empty());
    EXPECT_TRUE(SatsAPI::WalletState().empty());
    // Neither the authorize address's challenge and state nor the gamertag of the login reply
    // reach the log in the clear; the gamertag shows masked.
    for (const auto& entry : log.Entries()) {
        for (const std::string& secret : {code, verifier, guid, challenge, state, std::string("satoshi_fan")}) {
            EXPECT_EQ(entry.message.find(secret), std::string::npos) << entry.message;
        }
    }
    EXPECT_GT(log.Count(engine::LogType::Log, "opening https://payments.cindrow.com/v0/oauth2/authorize?redirect_uri="), 0);
    EXPECT_GT(log.Count(engine::LogType::Log, "\"gamerTag\":\"****_fan\""), 0);

    SatsAPI::UnlinkWallet();
    Settle();
    EXPECT_FALSE(SatsAPI::isWalletLinked());
    EXPECT_EQ(backend.LinkedGamertag(guid), "");
}

TEST_F(SatsAPIAccountLinkTest, ReturnsThatDoNotMatchTheLastAttemptSendNothing) {
    LoggedInClient();
    const std::string first = StartLink();
    const std::string second = StartLink();  // only the second attempt's verifier and state are kept
    const std::string code = backend.IssueAuthorizationCode(QueryValue(first, "code_challenge"), "x");
    backend.ClearRequests();
    engine::DeepLink::Open("hole://rewards/onwalletlinked?code=" + code + "&state=" + QueryValue(first, "state"));
    engine::DeepLink::Open("hole://rewards/onwalletlinked?code=" + code + "&state=forged");
    engine::DeepLink::Open("hole://rewards/onwalletlinked?state=" + QueryValue(second, "state"));  // no code
    engine::DeepLink::Open("hole://rewards/elsewhere?code=" + code + "&state=" + QueryValue(second, "state"));
    Settle();
    EXPECT_TRUE(backend.Requests("linkWallet").empty());
    EXPECT_EQ(SatsAPI::WalletState(), QueryValue(second, "state"));
    EXPECT_FALSE(SatsAPI::WalletVerifier().empty());
}

TEST_F(SatsAPIAccountLinkTest, RefusedLinkClearsTheAttemptAndDoesNotLogIn) {
    LoggedInClient();
    const std::string address = StartLink();
    // A code granted for another challenge: the verifier does not match it.
    const std::string code = backend.IssueAuthorizationCode("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", "x");
    int walletUpdates = 0;
    SatsAPI::onWalletUpdated.Add([&] { ++walletUpdates; });
    backend.ClearRequests();
    engine::DeepLink::Open("hole://rewards/onwalletlinked?code=" + code + "&state=" + QueryValue(address, "state"));
    Settle();
    EXPECT_EQ(backend.Requests("linkWallet").size(), 1u);
    EXPECT_TRUE(backend.Requests("login").empty());
    EXPECT_EQ(walletUpdates, 1);
    EXPECT_FALSE(SatsAPI::isWalletLinked());
    EXPECT_TRUE(SatsAPI::WalletVerifier().empty());
}

}  // namespace
}  // namespace rewardstest
