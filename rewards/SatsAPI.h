#pragma once
// SatsAPI: the game's only door to its reward backend, a JSON-over-HTTP service that decides
// every sats amount and proxies the outside bitcoin payment service.
//
// Sections:
//   1. Server choice and instance fields
//   2. Static state: identity, records, callbacks
//   3. Stored settings
//   4. Transport (Post / Get and their resends)
//   5. Login
//   6. Backend functions
//   7. Account link
//   8. Engine callbacks
//
// A scene component that lives in the game's one scene. Everything other code reads is static;
// every operation is static except the request runners, which run as multi-frame routines on
// the component (so requests die with the scene). Main thread only.
//
// Transport: one POST (or GET) is sent; a result other than a 2xx reply starts the resend loop:
// up to four more sends, each after a 4 s wait on the real-time clock (a paused game never
// stalls a payout). When the fifth send also failed the callback gets false and
// {"error": text}. A 2xx reply whose body is not a JSON object is a failure too (not resent).
// A redirect is followed only on the backend's own origin and never sends the body again; any
// other redirect counts as a failed send.
//
// Secrets never reach the log: the logged payloads and replies leave out the player's identity,
// the account link's code, verifier and state, the server's key and every ciphertext; the
// gamertag is logged masked, and so is the authorize address of the account link.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "engine/serialization/Json.h"
#include "engine/types/Fields.h"
#include "rewards/SatsRecords.h"

class SatsAPI : public engine::Component {
public:
    using ReplyCallback = std::function<void(bool ok, const engine::JsonNode& reply)>;

    // ---- 1. Server choice and instance fields -----------------------------------------------

    enum class SERVER : std::int32_t { LIVE = 0, DEV = 1 };

    SERVER server = SERVER::LIVE;
    std::string SatsGameID;       // the game's id at the backend
    std::string trackingLink;     // the payment service's app page in its store
    std::int32_t currentWithdrawLimit = 0;  // 0 until a limit was fetched

    // The two addresses (settings): the live backend, and the development server on this
    // machine. The host may point the development address elsewhere (a local stand-in on a
    // free port) before the scene is made.
    static inline std::string liveServerAddress = "https://rewards.cindrow.com:3000";
    static inline std::string devServerAddress = "http://127.0.0.1:3000";

    // Whole seconds one send may take before it counts as failed.
    static inline int requestTimeoutSeconds = 15;
    static constexpr int kMaxResends = 4;
    static constexpr float kResendDelaySeconds = 4.0f;
    static constexpr float kLoginRetrySeconds = 25.0f;
    static constexpr float kRemoteRetrySeconds = 5.0f;
    static constexpr std::int32_t kDefaultWithdrawLimit = 300;

    // ---- 2. Static state --------------------------------------------------------------------

    static inline std::string baseUrl = "https://rewards.cindrow.com:3000";  // without a trailing slash
    static inline engine::Ref<SatsAPI> instance;
    static inline bool isLoggedIn = false;
    static inline std::string WalletUserName;  // the linked gamertag; may be "" or "null"

    // The last record of each kind received; none until the first reply.
    static inline std::optional<SatsGameData> localGameData;
    static inline std::optional<SpinData> spinData;
    static inline std::optional<SpinRewardData> spinRewardData;
    static inline std::optional<UserStreakData> userStreakData;
    static inline std::optional<StreakData> streakData;

    static inline engine::Event<> onLoggedIn;
    static inline engine::Event<> onLoggedInGame;
    static inline engine::Event<> onGotGameData;
    static inline engine::Event<> onWalletUpdated;
    static inline engine::Event<> onGotAllStreakData;
    static inline engine::Event<> onGotUserStreakData;
    static inline engine::Event<const SpinData&> onGotSpinData;
    static inline engine::Event<const SpinRewardData&> onGotSpinRewardData;

    static inline bool showWalletLogin = false;
    static inline float addToPiggyBankChance = 0.1f;
    static inline bool startedlogin = false;

    // The held sats balance (0 before the first game-data reply).
    static double SatsBalance() { return localGameData ? localGameData->Satoshi : 0.0; }
    static bool isWalletLinked();

    // Puts every static member back to its initial value (tests, and a host that runs twice).
    static void ResetStaticState();

    // ---- 3. Stored settings (read and written on every access) ------------------------------

    static std::string savedGUID();
    static void savedGUID(std::string_view value);
    static std::string savedSatspKey();
    static void savedSatspKey(std::string_view value);
    static std::string gameID();
    static void gameID(std::string_view value);
    static std::string WalletVerifier();
    static void WalletVerifier(std::string_view value);
    static std::string WalletState();
    static void WalletState(std::string_view value);
    static float lastAdRevenue();
    static void lastAdRevenue(float value);
    // A saved identity is one longer than 6 characters.
    static bool HasSavedIdentity();

    // ---- 4. Transport -----------------------------------------------------------------------

    void Post(std::string function, engine::JsonNode payload, ReplyCallback callback);
    void Get(std::string function, ReplyCallback callback);
    static void DoPost(SatsAPI* client, std::string function, engine::JsonNode payload, ReplyCallback callback);
    static void DoGet(SatsAPI* client, std::string function, ReplyCallback callback);

    // The Base64 ciphertext of `data` under the stored server key, or "noPKey" when none is
    // stored. A failure (the text is too long for one block, the key is unusable) is an error:
    // such a request is not sent and its handler hears of the failure.
    static engine::Result<std::string> EncryptData(const engine::JsonNode& data);

    // The text written to the log for a payload or reply: the secret members left out, the
    // gamertag masked.
    static std::string RedactedForLog(const engine::JsonNode& node);
    // The body on the wire: compact JSON with every non-ASCII character sent as "?".
    static std::string AsciiBody(const engine::JsonNode& payload);
    // Sends on the wire right now (a request waiting to resend is not counted).
    static int SendsInFlight() { return sendsInFlight_; }

    // ---- 5. Login ---------------------------------------------------------------------------

    static void Login();
    static void LoginGame(std::string gameID);
    // Remote values: "SHOW_WALLET_LOGIN" into showWalletLogin and "SATS_PIGGY_BANK_CHANCE"
    // into addToPiggyBankChance, read again every 5 s while the key is missing.
    static void GetShowWallet();
    static void GetPiggyBankChance();
    // The cached limit when one was fetched; otherwise it starts one fetch (at most one at a
    // time) and gives 300.
    static std::int32_t withdrawLimit();

    // ---- 6. Backend functions ---------------------------------------------------------------

    static void WatchedAd(double adAmount);
    static void GetReward();
    static void DoubleLastReward();
    static void GetGameRVReward();
    static void GetSpinData();
    static void DoSpin();
    static void GetGameData();
    static void GetAllStreakData();
    static void GetUserStreakData();
    static void ClaimUserDailyReward(std::function<void(bool)> callback);
    static void GetWithdrawLimit(std::function<void(std::int32_t)> callback);
    // A payout to the linked account passes no gamertag.
    static void requestPayout(std::optional<std::string> gamertag, ReplyCallback callback);
    static void GetCaptcha(std::function<void(const engine::JsonNode&)> callback);
    static void VerifyCaptcha(std::string phrase, std::function<void(const engine::JsonNode&)> callback);
    static void CaptchaVerified(std::function<void(const engine::JsonNode&)> callback);
    // Shows the sats video offer (UISatsRV), when the scene has one.
    static void ShowSatsRVScreen();

    // ---- 7. Account link --------------------------------------------------------------------

    // Settings: the game's deep link (its last path segment is "onwalletlinked"), the game's
    // public OAuth client id at the payment service, and the service's API base address.
    static inline std::string redirectURL = "hole://rewards/onwalletlinked";
    static inline std::string clientId = "3d7e0a45-b29c-4f18-8e63-c5a0d91b27e4";
    static inline std::string paymentServiceApiBase = "https://payments.cindrow.com";

    struct PKCE {
        std::string verifier;
        std::string challenge;
    };
    // 32 secure random bytes as the verifier, its S256 challenge; 43 URL-safe characters each.
    static PKCE GeneratePKCE();
    // Base64 text made URL-safe: "+" -> "-", "/" -> "_", every "=" removed.
    static std::string URLEncode(std::string_view base64);
    // SHA-256 of the text's bytes.
    static std::string Sha256(std::string_view text);
    // RFC 3986 escaping of a text to stand inside a query value.
    static std::string EscapeQueryValue(std::string_view text);
    // Opens the payment service's authorize page with a fresh verifier and state.
    static void LinkWalletOAuth();
    static void OnLinkedWallet(std::string code, std::string state);
    // A deep link into the game: one to the wallet-link address completes the link with its
    // "code" and "state" query members. Other addresses are left alone; none is logged.
    static void HandleDeepLink(const std::string& url);
    static void UnlinkWallet();

    // ---- 8. Engine callbacks ----------------------------------------------------------------

    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    // Posts `function` with the player's identity and, when `data` is given, its ciphertext;
    // a payload that cannot be enciphered is reported to `callback` without being sent.
    static void PostWithData(std::string function, std::optional<engine::JsonNode> data, ReplyCallback callback);
    // The inner object every enciphered member starts from: {"gameID": the stored game id}.
    static engine::JsonNode InnerData();
    // Reports a request that has no client to run on.
    static void NoClient(std::string_view function, const ReplyCallback& callback);

    static engine::Routine RunRequest(engine::Ref<SatsAPI> self, bool isPost, std::string function,
                                      std::string body, ReplyCallback callback);

    engine::Subscription remoteConfigReady_;
    engine::Subscription deepLink_;
    static inline int sendsInFlight_ = 0;
    static inline bool withdrawLimitFetching_ = false;
    static inline bool withdrawLimitFetched_ = false;
};

inline std::span<const engine::EnumEntry> EnumNamesOf(SatsAPI::SERVER) {
    static constexpr engine::EnumEntry names[] = {{"LIVE", 0}, {"DEV", 1}};
    return names;
}
