#pragma once
// RewardBackend: a local stand-in for the game's reward backend, on real HTTP over 127.0.0.1
// (a free port). It is test support and the development backend that `./run` starts beside
// the game: it is not the operator's server and pays nothing out.
//
// Sections:
//   1. Options and the recorded requests
//   2. RewardBackend (start, scripting, state for assertions)
//
// What it does: an RSA-2048 key pair made at start, its public half handed out at game login;
// every "data" member deciphered with the private half (PKCS#1 v1.5) and recorded; players kept
// by GUID in SQLite (in memory, or in a file); sats for rewards, videos, spins (two per UTC
// day), streak claims; a daily withdraw limit; a captcha on cash-out when asked to; the
// account link checks the PKCE verifier against the S256 challenge of the authorize step.
// Every decipher failure gets one and the same answer, so the replies reveal nothing about
// the padding.
//
// Faults: transport faults (a status, a delay, a dropped connection, a replaced body) through
// http().SetFault(path, ...); backend faults through the setters below.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/serialization/Json.h"
#include "tests/support/LoopbackServer.h"

namespace testsupport {

// ---- 1. Options and the recorded requests ---------------------------------------------------

struct RewardBackendOptions {
    std::int32_t withdrawLimit = 500;   // sats a player may cash out per UTC day
    double rewardPerBlocks = 2;         // sats per "getReward"
    double rvReward = 10;               // sats per rewarded video (plus the revenue it claims)
    std::vector<double> spinValues = {1, 2, 3, 5, 8, 10, 20, 100};
    // The streak table: the sats of each day (type "satoshi").
    std::vector<double> streakRewards = {5, 10, 15, 20, 25, 30, 50};
    std::string databaseFile;          // empty: in memory
    std::string privateKeyPem;         // empty: a fresh RSA-2048 pair
    std::uint32_t seed = 1;            // captcha phrases and spin outcomes
};

struct RewardRequest {
    std::string method;
    std::string path;             // without the leading "/"
    engine::JsonNode body;        // the parsed body (null for GET or a body that is not JSON)
    std::string rawBody;
    bool hadData = false;         // the body carried a "data" member
    bool dataDeciphered = false;  // ... which deciphered to a JSON object under our key
    engine::JsonNode data;        // the deciphered inner object (null otherwise)
};

struct RewardPayout {
    std::string guid;
    std::string destination;  // the gamertag, or the linked account's
    double amount = 0;
};

// ---- 2. RewardBackend -----------------------------------------------------------------------

class RewardBackend {
public:
    explicit RewardBackend(RewardBackendOptions options = {});
    ~RewardBackend();
    RewardBackend(const RewardBackend&) = delete;
    RewardBackend& operator=(const RewardBackend&) = delete;

    int port() const { return http_.port(); }
    // "http://127.0.0.1:<port>", without a trailing slash.
    std::string baseUrl() const;
    engine::testing::LoopbackServer& http() { return http_; }

    std::string publicKeyPem() const { return publicPem_; }
    std::string privateKeyPem() const { return privatePem_; }
    // A fresh RSA key pair in PEM form (private, public SPKI), for tests that need other keys.
    static std::pair<std::string, std::string> MakeKeyPair(int bits);

    // --- Backend faults ---
    void SetOmitGuid(bool on);                          // login answers without "GUID"
    void SetOmitPublicKey(bool on);                     // game login answers without "publicKey"
    void SetPublicKeyOverride(std::optional<std::string> pem);  // hand out this text as the key
    void SetRequireCaptcha(bool on);                    // cash-out asks for a solved captcha
    void SetRefuse(const std::string& path, bool on);   // answer "success": false on this path
    void SetOmitWithdrawLimit(bool on);                 // "getWithdrawLimit" without its member
    void AdvanceDays(int days);                         // moves the backend's UTC day on

    // --- The payment service's side of the account link ---
    // The authorization code the authorize page would hand back for this challenge.
    std::string IssueAuthorizationCode(const std::string& challenge, const std::string& gamertag);

    // --- State for assertions ---
    std::vector<RewardRequest> Requests() const;
    std::vector<RewardRequest> Requests(const std::string& path) const;
    std::vector<std::string> Paths() const;  // in arrival order
    void ClearRequests();
    std::vector<RewardPayout> Payouts() const;
    std::vector<std::string> Guids() const;
    double Balance(const std::string& guid) const;
    void SetBalance(const std::string& guid, double satoshi);
    void SetConsumed(const std::string& guid, double consumed);
    std::string LinkedGamertag(const std::string& guid) const;
    std::string CaptchaPhrase(const std::string& guid) const;
    int SpinCount(const std::string& guid) const;
    int Streak(const std::string& guid) const;

    struct State;

private:
    void Install();

    std::unique_ptr<State> state_;
    std::string publicPem_;
    std::string privatePem_;
    engine::testing::LoopbackServer http_;
};

}  // namespace testsupport
