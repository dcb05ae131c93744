/*
 * Talks to the reward backend in JSON and keeps the state that the game reads. OnStart begins with
 * Login; its reply stores the identity and leads to LoginGame, whose reply stores the server key
 * and starts the first fetches of game, spin and streak data. Requests reach RunRequest by way of
 * DoPost or DoGet, which need a live client in `instance`; those with enciphered data are built by
 * PostWithData or by hand. Reply handlers update the static members before they fire events, so
 * listeners read the new values. Identity, key and link attempt live in the preference store.
 */
#include "rewards/SatsAPI.h"

// Sections:
//   1. Static state and stored settings
//   2. Log redaction and the wire body
//   3. Transport
//   4. Login
//   5. Backend functions
//   6. Account link
//   7. Engine callbacks

#include <array>
#include <cctype>
#include <memory>
#include <utility>

#include <openssl/rand.h>
#include <openssl/sha.h>

#include "engine/core/Guid.h"
#include "engine/log/Debug.h"
#include "engine/log/Masking.h"
#include "engine/device/Browser.h"
#include "engine/resources/DeepLink.h"
#include "engine/math/Random.h"
#include "engine/net/WebRequest.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/Format.h"
#include "engine/types/Types.h"
#include "framework/runtime/CInvoker.h"
#include "rewards/EncryptionHelper.h"
#include "rewards/ui/UISatsRV.h"
#include "services/RemoteConfigManager.h"

ENGINE_REGISTER(SatsAPI, engine::Component);

namespace {

using engine::JsonNode;

engine::PreferenceStore& Prefs() { return engine::PreferenceStore::Current(); }

// Names in the preference store. Renaming one would orphan the values already saved on players'
// devices.
constexpr const char* kGuidKey = "Sats.GUID";
constexpr const char* kKeyKey = "Sats.pKey";
constexpr const char* kGameIdKey = "Sats.currentGameID";
constexpr const char* kVerifierKey = "Sats.verifier";
constexpr const char* kStateKey = "Sats.state";
constexpr const char* kAdRevenueKey = "Sats.lastAdRevenue";

// Members whose values never reach the log: the identity, the account link's code, verifier
// and state, the server's key, and the ciphertexts (a "data" text; a "data" list or object,
// such as the streak table, is plain).
constexpr std::array<std::string_view, 5> kSecretMembers = {"GUID", "code", "verifier", "state", "publicKey"};
// Members logged masked (their last four characters): the player's name at the payment
// service, which the login reply carries.
constexpr std::array<std::string_view, 2> kMaskedMembers = {"gamerTag", "gamertag"};

bool IsOneOf(std::string_view name, std::span<const std::string_view> names) {
    for (std::string_view entry : names) {
        if (name == entry) return true;
    }
    return false;
}

// Builds a copy and recurses into objects and arrays, so a secret member is dropped at any depth.
// Names are compared exactly, including case. A bare string has no name to go by and passes
// unchanged.
JsonNode Redacted(const JsonNode& node) {
    if (node.is_object()) {
        JsonNode out = JsonNode::object();
        for (auto it = node.begin(); it != node.end(); ++it) {
            // The member is left out altogether, name and value. {"GUID":"x","data":[1]} is logged
            // as {"data":[1]}, while {"data":"x"} is logged as an empty object.
            if (IsOneOf(it.key(), kSecretMembers) || (it.key() == "data" && it.value().is_string())) continue;
            if (IsOneOf(it.key(), kMaskedMembers) && it.value().is_string()) {
                out[it.key()] = engine::Mask(it.value().get<std::string>());
                continue;
            }
            out[it.key()] = Redacted(it.value());
        }
        return out;
    }
    if (node.is_array()) {
        JsonNode out = JsonNode::array();
        for (const JsonNode& item : node) out.push_back(Redacted(item));
        return out;
    }
    return node;
}

// A missing member, a null and a value of another type all give the empty string, so callers have
// one condition to test. The two readers below do the same with 0 and false.
std::string TextMember(const JsonNode& reply, const char* name) {
    if (!reply.is_object()) return {};
    auto it = reply.find(name);
    return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double NumberMember(const JsonNode& reply, const char* name) {
    if (!reply.is_object()) return 0.0;
    auto it = reply.find(name);
    return it != reply.end() && it->is_number() ? it->get<double>() : 0.0;
}

bool BoolMember(const JsonNode& reply, const char* name) {
    if (!reply.is_object()) return false;
    auto it = reply.find(name);
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

JsonNode ErrorReply(std::string_view text) { return JsonNode{{"error", std::string(text)}}; }

// A completed transfer is not enough, the status must be 2xx as well. A 3xx therefore counts as a
// failure, for which TransportError has its own wording.
bool Succeeded(const engine::WebRequest& request) {
    return request.result == engine::WebRequestResult::Success && request.responseCode >= 200 &&
           request.responseCode < 300;
}

std::string TransportError(const engine::WebRequest& request) {
    if (!request.error.empty()) return request.error;
    if (request.responseCode >= 300 && request.responseCode < 400) {
        return "HTTP " + std::to_string(request.responseCode) + ": a redirect that is not followed";
    }
    return "HTTP " + std::to_string(request.responseCode);
}

}  // namespace

// ---- 1. Static state and stored settings ----------------------------------------------------

bool SatsAPI::isWalletLinked() { return !WalletUserName.empty() && WalletUserName != "null"; }

// Puts the shared state back to its starting values and drops the listeners by assigning empty
// events. The preference store is not touched, so a saved identity and key survive. baseUrl points
// to the live server until OnCreate chooses again.
void SatsAPI::ResetStaticState() {
    baseUrl = liveServerAddress;
    instance = nullptr;
    isLoggedIn = false;
    WalletUserName.clear();
    localGameData.reset();
    spinData.reset();
    spinRewardData.reset();
    userStreakData.reset();
    streakData.reset();
    onLoggedIn = {};
    onLoggedInGame = {};
    onGotGameData = {};
    onWalletUpdated = {};
    onGotAllStreakData = {};
    onGotUserStreakData = {};
    onGotSpinData = {};
    onGotSpinRewardData = {};
    showWalletLogin = false;
    addToPiggyBankChance = 0.1f;
    startedlogin = false;
    withdrawLimitFetching_ = false;
    withdrawLimitFetched_ = false;
    sendsInFlight_ = 0;
}

std::string SatsAPI::savedGUID() { return Prefs().GetString(kGuidKey); }
void SatsAPI::savedGUID(std::string_view value) { Prefs().SetString(kGuidKey, value); }
std::string SatsAPI::savedSatspKey() { return Prefs().GetString(kKeyKey); }
void SatsAPI::savedSatspKey(std::string_view value) { Prefs().SetString(kKeyKey, value); }
std::string SatsAPI::gameID() {
    // The stored id wins. The client's SatsGameID is the fallback until LoginGame has stored one,
    // and without a client the fallback is empty.
    return Prefs().GetString(kGameIdKey, instance ? std::string_view(instance->SatsGameID) : std::string_view());
}
void SatsAPI::gameID(std::string_view value) { Prefs().SetString(kGameIdKey, value); }
std::string SatsAPI::WalletVerifier() { return Prefs().GetString(kVerifierKey); }
void SatsAPI::WalletVerifier(std::string_view value) { Prefs().SetString(kVerifierKey, value); }
std::string SatsAPI::WalletState() { return Prefs().GetString(kStateKey); }
void SatsAPI::WalletState(std::string_view value) { Prefs().SetString(kStateKey, value); }
float SatsAPI::lastAdRevenue() { return Prefs().GetFloat(kAdRevenueKey, 0.0f); }
void SatsAPI::lastAdRevenue(float value) { Prefs().SetFloat(kAdRevenueKey, value); }

// A stored text of six characters or fewer counts as no identity, and Login then sends no GUID.
bool SatsAPI::HasSavedIdentity() { return savedGUID().size() > 6; }

// ---- 2. Log redaction and the wire body -----------------------------------------------------

std::string SatsAPI::RedactedForLog(const JsonNode& node) { return engine::Json::Dump(Redacted(node)); }

// Makes the body pure ASCII. The two bytes C3 A9 of one accented letter become a single "?": C3 is
// the lead byte and A9 is dropped. JSON's own syntax is ASCII, so the structure of the text is
// kept and only characters inside strings change.
std::string SatsAPI::AsciiBody(const JsonNode& payload) {
    const std::string text = engine::Json::Dump(payload);
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if ((c & 0xC0) != 0x80) {
            out.push_back('?');  // a lead byte: one "?" per character; continuation bytes go
        }
    }
    return out;
}

engine::Result<std::string> SatsAPI::EncryptData(const JsonNode& data) {
    return EncryptionHelper::EncryptData(data, savedSatspKey());
}

// ---- 3. Transport ---------------------------------------------------------------------------

void SatsAPI::Post(std::string function, JsonNode payload, ReplyCallback callback) {
    engine::Debug::Log(engine::Format("trying post method: {0} with payload: {1}", function, RedactedForLog(payload)));
    // The payload is turned into text here, so the routine owns its body and a resend carries
    // exactly the same bytes, ciphertext included.
    StartRoutine(RunRequest(this, true, std::move(function), AsciiBody(payload), std::move(callback)));
}

void SatsAPI::Get(std::string function, ReplyCallback callback) {
    engine::Debug::Log("trying get method: " + function);
    StartRoutine(RunRequest(this, false, std::move(function), {}, std::move(callback)));
}

// The static functions pass instance.Get(), which may be null. The handler then hears of the
// failure at once, inside the caller's own call, and not later from a routine.
void SatsAPI::DoPost(SatsAPI* client, std::string function, JsonNode payload, ReplyCallback callback) {
    if (client == nullptr) return NoClient(function, callback);
    client->Post(std::move(function), std::move(payload), std::move(callback));
}

void SatsAPI::DoGet(SatsAPI* client, std::string function, ReplyCallback callback) {
    if (client == nullptr) return NoClient(function, callback);
    client->Get(std::move(function), std::move(callback));
}

void SatsAPI::NoClient(std::string_view function, const ReplyCallback& callback) {
    engine::Debug::LogError(engine::Format("reward backend: no client in the scene for {0}", function));
    if (callback) callback(false, ErrorReply("no reward-backend client"));
}

// The arguments are taken by value because the routine runs on after its caller has returned. It
// sends once and then up to kMaxResends times more, whatever the kind of failure, so the backend
// may see the same POST more than once. The callback is called at most once, with the parsed
// object or with an {"error": text} object.
engine::Routine SatsAPI::RunRequest(engine::Ref<SatsAPI> self, bool isPost, std::string function, std::string body,
                                    ReplyCallback callback) {
    // Fixed for the whole routine: a change of baseUrl during the waits does not move the resends
    // to another server.
    const std::string address = baseUrl + "/" + function;
    // Each attempt gets a new request object with the same address, body, timeout and redirect
    // rule.
    auto make = [&] {
        auto request = std::make_unique<engine::WebRequest>(isPost ? engine::WebRequest::Post(address, body, "application/json")
                                                                   : engine::WebRequest::Get(address));
        request->timeout = requestTimeoutSeconds;
        // The body holds the identity and ciphertexts: no redirect takes it to another server,
        // to plain http, or sends it a second time.
        request->sameOriginRedirectsOnly = true;
        return request;
    };
    auto request = make();
    {
        // The block ends the life of `sent` before the loop below can replace the request it came
        // from. The counter covers only the wait for a reply, not the pause before a resend.
        auto sent = request->Send();
        ++sendsInFlight_;
        co_await sent;
        --sendsInFlight_;
    }
    for (int resends = 0; !Succeeded(*request) && resends < kMaxResends; ++resends) {
        request = make();
        co_await engine::RealSeconds{kResendDelaySeconds};
        auto sent = request->Send();
        ++sendsInFlight_;
        co_await sent;
        --sendsInFlight_;
    }
    // The client may have been destroyed during the waits. The routine then ends without a
    // callback, so code that waits for a reply must not count on one after the client is gone.
    if (!self) co_return;

    if (!Succeeded(*request)) {
        const std::string error = TransportError(*request);
        engine::Debug::LogError(std::string(isPost ? "Cindrow POST Error:" : "Cindrow GET Error:") + error);
        // The error text was copied out above, so the request can be released before the callback
        // runs, which may itself start new requests.
        request.reset();
        if (callback) callback(false, ErrorReply(error));
        co_return;
    }
    auto parsed = engine::Json::Parse(request->text);
    request.reset();
    // Valid JSON such as a list, a number or null is refused too, because the handlers look for
    // named members.
    if (!parsed || !parsed->is_object()) {
        const std::string error = parsed ? std::string("the reply is not a JSON object")
                                         : "the reply is not JSON: " + parsed.error();
        engine::Debug::LogError(engine::Format("reward backend {0}: {1}", function, error));
        if (callback) callback(false, ErrorReply(error));
        co_return;
    }
    engine::Debug::Log(engine::Format(isPost ? "post succeeded: {0}" : "get succeeded: {0}", RedactedForLog(*parsed)));
    if (callback) callback(true, *parsed);
}

// The common way to send the identity with an optional enciphered member. Without data the payload
// is the GUID alone. The cipher is made at once with the key stored now, even though the request
// itself runs later.
void SatsAPI::PostWithData(std::string function, std::optional<JsonNode> data, ReplyCallback callback) {
    JsonNode payload = {{"GUID", savedGUID()}};
    if (data) {
        auto cipher = EncryptData(*data);
        if (!cipher) {
            // Never sent: the handler hears of it, so no screen waits for a reply that cannot come.
            engine::Debug::LogError(engine::Format("reward backend {0} not sent: {1}", function, cipher.error()));
            if (callback) callback(false, ErrorReply(cipher.error()));
            return;
        }
        payload["data"] = std::move(*cipher);
    }
    DoPost(instance.Get(), std::move(function), std::move(payload), std::move(callback));
}

// The base of the enciphered data; callers add their own members to it. The whole text must fit
// one RSA block, 245 bytes with a 2048-bit key, so additions have to stay small.
JsonNode SatsAPI::InnerData() { return JsonNode{{"gameID", gameID()}}; }

// ---- 4. Login -------------------------------------------------------------------------------

void SatsAPI::Login() {
    JsonNode payload = {{"exchangeCode", "noCode"}};
    // Without a usable saved identity the member is absent, not empty.
    if (HasSavedIdentity()) payload["GUID"] = savedGUID();
    DoPost(instance.Get(), "login", std::move(payload), [](bool ok, const JsonNode& reply) {
        if (!ok) return;
        const std::string guid = TextMember(reply, "GUID");
        if (guid.empty()) {
            // A reply without an identity is no login: the stored one stays, the check retries.
            engine::Debug::LogError("reward backend login: the reply carries no identity");
            return;
        }
        // Stored first, because LoginGame below reads it back for its own payload. Name and flag
        // are set before the events for the sake of their listeners.
        savedGUID(guid);
        // A reply without a gamerTag empties the name, which makes isWalletLinked false. This is
        // how an unlinked wallet shows up after the next login.
        WalletUserName = TextMember(reply, "gamerTag");
        isLoggedIn = true;
        onLoggedIn.Invoke();
        onWalletUpdated.Invoke();
        LoginGame(instance ? instance->SatsGameID : gameID());
    });
    // Started together with the request, not by its reply, so it covers a failed call as well as a
    // reply without identity. Each retry starts its own check, and once isLoggedIn is true the
    // check does nothing.
    Tavik::Core::CInvoker::InvokeDelayed(
        [] {
            if (!isLoggedIn) Login();
        },
        kLoginRetrySeconds);
}

void SatsAPI::LoginGame(std::string id) {
    // Stored before the request goes out, so InnerData names this game even when the game login
    // fails.
    gameID(id);
    JsonNode payload = {{"GUID", savedGUID()}, {"gameID", id}};
    DoPost(instance.Get(), "Sats/loginGame", std::move(payload), [](bool ok, const JsonNode& reply) {
        if (!ok) return;
        const std::string key = TextMember(reply, "publicKey");
        if (key.empty()) {
            engine::Debug::LogError("reward backend game login: the reply carries no key");
            return;
        }
        if (auto decoded = EncryptionHelper::DecodePublicKey(key); !decoded) {
            // An unusable key is never stored, so the last good one keeps working.
            engine::Debug::LogError("reward backend game login: refused the server key: " + decoded.error());
            return;
        }
        // Must come before the fetches below, since each of them enciphers its data at once with
        // the stored key. Listeners of onLoggedInGame can rely on the new key as well.
        savedSatspKey(key);
        onLoggedInGame.Invoke();
        GetGameData();
        GetSpinData();
        GetAllStreakData();
        GetUserStreakData();
    });
}

void SatsAPI::GetShowWallet() {
    auto [found, value] = TavikRemoteConfig::RemoteConfigManager::GetParameter("SHOW_WALLET_LOGIN", false);
    // The value is taken whether or not the parameter was found, so the default holds in the
    // meantime. The function calls itself again after a delay only while nothing is found.
    // GetPiggyBankChance follows the same pattern.
    showWalletLogin = value;
    if (!found) Tavik::Core::CInvoker::InvokeDelayed([] { GetShowWallet(); }, kRemoteRetrySeconds);
}

void SatsAPI::GetPiggyBankChance() {
    auto [found, value] = TavikRemoteConfig::RemoteConfigManager::GetParameter("SATS_PIGGY_BANK_CHANCE", 0.1f);
    addToPiggyBankChance = value;
    if (!found) Tavik::Core::CInvoker::InvokeDelayed([] { GetPiggyBankChance(); }, kRemoteRetrySeconds);
}

// Answers at once: with the fetched limit if there is one, otherwise with the default while a
// fetch runs behind it. withdrawLimitFetching_ keeps repeated calls from starting more requests.
// The reply clears it, so after a failed fetch the next call tries again.
std::int32_t SatsAPI::withdrawLimit() {
    if (withdrawLimitFetched_ && instance) return instance->currentWithdrawLimit;
    if (!instance) return kDefaultWithdrawLimit;
    if (!withdrawLimitFetching_) {
        withdrawLimitFetching_ = true;
        GetWithdrawLimit([](std::int32_t) {});
    }
    return kDefaultWithdrawLimit;
}

// ---- 5. Backend functions -------------------------------------------------------------------

void SatsAPI::WatchedAd(double adAmount) {
    // The draw is made on the client and sent along. With a chance of 0.1 a draw of 0.07 sets
    // addToPiggy and a draw of 0.3 does not.
    const bool addToPiggy = engine::Random::value() < addToPiggyBankChance;
    JsonNode data = InnerData();
    data["adRevenue"] = adAmount;
    data["addToPiggy"] = addToPiggy;
    auto cipher = EncryptData(data);
    // Kept even when enciphering has failed, because GetGameRVReward later sends this amount as
    // its own adRevenue. The stored value is a float, while the data above carries the full
    // double.
    lastAdRevenue(static_cast<float>(adAmount));
    if (!cipher) {
        engine::Debug::LogError("reward backend Sats/watchedAd not sent: " + cipher.error());
        return;
    }
    DoPost(instance.Get(), "Sats/watchedAd", JsonNode{{"GUID", savedGUID()}, {"data", *cipher}}, nullptr);
}

void SatsAPI::GetReward() {
    PostWithData("Sats/getReward", InnerData(), [](bool ok, const JsonNode& reply) {
        if (!ok) return;
        // Adds the reward to the local balance instead of fetching the game data again; a reply
        // without a numeric "reward" adds 0. The event fires even when no game data has arrived
        // yet, so listeners must allow for an empty localGameData.
        if (localGameData) localGameData->Satoshi += NumberMember(reply, "reward");
        onGotGameData.Invoke();
    });
}

void SatsAPI::DoubleLastReward() {
    PostWithData("Sats/doubleLastReward", InnerData(), [](bool ok, const JsonNode&) {
        // The reply itself is not read; the new balance comes from a fresh fetch.
        if (ok) GetGameData();
    });
}

void SatsAPI::GetGameRVReward() {
    // Built now with the revenue stored now; sent a moment later.
    JsonNode data = InnerData();
    data["adRevenue"] = lastAdRevenue();
    auto cipher = EncryptData(data);
    JsonNode payload = {{"GUID", savedGUID()}};
    // Used on both ways out: called directly when enciphering fails, otherwise by the reply. It
    // sets the stored revenue to 0 even after a failure, so a later call does not send the same
    // amount again.
    auto onReply = [](bool ok, const JsonNode&) {
        if (ok) GetGameData();
        lastAdRevenue(0.0f);
    };
    if (!cipher) {
        engine::Debug::LogError("reward backend Sats/getGameRVReward not sent: " + cipher.error());
        onReply(false, ErrorReply(cipher.error()));
        return;
    }
    payload["data"] = std::move(*cipher);
    // The payload is captured by value, so an ad reported during these 0.2 seconds changes the
    // stored revenue but not this request. The client is looked up only when the delay ends, as it
    // may be gone or replaced by then.
    Tavik::Core::CInvoker::InvokeDelayed(
        [payload = std::move(payload), onReply] { DoPost(instance.Get(), "Sats/getGameRVReward", payload, onReply); },
        0.2f);
}

void SatsAPI::GetSpinData() {
    // Unlike the game and streak fetches, this one ignores `ok`. After a failure the record is
    // read from the {"error": text} object and the event still fires, so listeners hear of both
    // outcomes. DoSpin works the same way.
    PostWithData("Sats/getSpindata", InnerData(), [](bool, const JsonNode& reply) {
        spinData = SatsRecords::Read<SpinData>(reply);
        onGotSpinData.Invoke(*spinData);
    });
}

void SatsAPI::DoSpin() {
    PostWithData("Sats/doSpin", InnerData(), [](bool, const JsonNode& reply) {
        spinRewardData = SatsRecords::Read<SpinRewardData>(reply);
        onGotSpinRewardData.Invoke(*spinRewardData);
    });
}

void SatsAPI::GetGameData() {
    PostWithData("Sats/getGameData", InnerData(), [](bool ok, const JsonNode& reply) {
        // After a failure the old data stays and no event fires. The two streak fetches below keep
        // the same rule.
        if (!ok) return;
        localGameData = SatsRecords::Read<SatsGameData>(reply);
        onGotGameData.Invoke();
    });
}

void SatsAPI::GetAllStreakData() {
    PostWithData("Sats/getGameStreakData", InnerData(), [](bool ok, const JsonNode& reply) {
        if (!ok) return;
        streakData = SatsRecords::Read<StreakData>(reply);
        onGotAllStreakData.Invoke();
    });
}

void SatsAPI::GetUserStreakData() {
    PostWithData("Sats/getUserStreakData", InnerData(), [](bool ok, const JsonNode& reply) {
        if (!ok) return;
        userStreakData = SatsRecords::Read<UserStreakData>(reply);
        onGotUserStreakData.Invoke();
    });
}

void SatsAPI::ClaimUserDailyReward(std::function<void(bool)> callback) {
    PostWithData("Sats/claimUserStreak", InnerData(), [callback = std::move(callback)](bool ok, const JsonNode& reply) {
        if (!ok) {
            if (callback) callback(false);
            return;
        }
        // A successful request is not yet a successful claim: the reply must also hold a true
        // "success". The caller hears the result first, then streak and game data are fetched
        // again, even when the claim was turned down.
        if (callback) callback(BoolMember(reply, "success"));
        GetUserStreakData();
        GetGameData();
    });
}

void SatsAPI::GetWithdrawLimit(std::function<void(std::int32_t)> callback) {
    DoGet(instance.Get(), "getWithdrawLimit", [callback = std::move(callback)](bool ok, const JsonNode& reply) {
        // Cleared before the outcome is looked at, so a failure does not block later fetches.
        withdrawLimitFetching_ = false;
        if (!ok) {
            if (callback) callback(kDefaultWithdrawLimit);
            return;
        }
        const double value = NumberMember(reply, "withdrawLimit");
        // The clamp keeps the number within std::int32_t, since converting a double outside that
        // range is undefined. -5 gives 0, 3e9 gives 2000000000, and 12.9 gives 12 because the cast
        // cuts the fraction. A reply without a numeric limit gives 0.
        const auto limit = static_cast<std::int32_t>(value < 0 ? 0 : value > 2e9 ? 2e9 : value);
        if (instance) instance->currentWithdrawLimit = limit;
        withdrawLimitFetched_ = true;
        if (callback) callback(limit);
    });
}

void SatsAPI::requestPayout(std::optional<std::string> gamertag, ReplyCallback callback) {
    JsonNode data = InnerData();
    // The name takes up room in the one RSA block. If the text gets too long, nothing is sent and
    // the callback receives PostWithData's error.
    if (gamertag) data["gamertag"] = *gamertag;
    PostWithData("Sats/requestCashout", std::move(data), [callback = std::move(callback)](bool ok, const JsonNode& reply) {
        if (callback) callback(ok, reply);
        // The game data is fetched after either outcome, once the callback has returned.
        GetGameData();
    });
}

void SatsAPI::GetCaptcha(std::function<void(const JsonNode&)> callback) {
    // The captcha calls send their members in plain JSON, without an enciphered part. Their
    // callbacks are not told `ok`: after a failure they get the {"error": text} object and have to
    // look for that member themselves.
    DoPost(instance.Get(), "Captcha/GetCaptcha", JsonNode{{"GUID", savedGUID()}},
           [callback = std::move(callback)](bool, const JsonNode& reply) {
               if (callback) callback(reply);
           });
}

void SatsAPI::VerifyCaptcha(std::string phrase, std::function<void(const JsonNode&)> callback) {
    DoPost(instance.Get(), "Captcha/Verify", JsonNode{{"GUID", savedGUID()}, {"phrase", std::move(phrase)}},
           [callback = std::move(callback)](bool, const JsonNode& reply) {
               if (callback) callback(reply);
           });
}

void SatsAPI::CaptchaVerified(std::function<void(const JsonNode&)> callback) {
    DoPost(instance.Get(), "Captcha/verified", JsonNode{{"GUID", savedGUID()}},
           [callback = std::move(callback)](bool, const JsonNode& reply) {
               if (callback) callback(reply);
           });
}

void SatsAPI::ShowSatsRVScreen() {
    if (BitCoinSDK::UISatsRV* screen = BitCoinSDK::UISatsRV::instance.Get()) screen->Show();
}

// ---- 6. Account link ------------------------------------------------------------------------

std::string SatsAPI::URLEncode(std::string_view base64) {
    // Gives the URL-safe Base64 alphabet without padding, as PKCE asks for: "ab+/cQ==" becomes
    // "ab-_cQ".
    std::string out;
    out.reserve(base64.size());
    for (char c : base64) {
        if (c == '+') {
            out.push_back('-');
        } else if (c == '/') {
            out.push_back('_');
        } else if (c != '=') {
            out.push_back(c);
        }
    }
    return out;
}

std::string SatsAPI::Sha256(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    // The result is the 32 raw digest bytes, not hex text. A digest may contain zero bytes, so the
    // length is passed explicitly.
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

SatsAPI::PKCE SatsAPI::GeneratePKCE() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // Without secure randomness no verifier is made: the link attempt fails at the backend.
        engine::Debug::LogError("account link: no secure random bytes");
        return {};
    }
    PKCE pkce;
    // 32 bytes give 44 Base64 characters, one of them "=", so the verifier has 43, the shortest
    // length PKCE allows. The challenge is the hash of that text, not of the raw bytes, and is 43
    // characters long too.
    pkce.verifier = URLEncode(EncryptionHelper::Base64Encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes)));
    pkce.challenge = URLEncode(EncryptionHelper::Base64Encode(Sha256(pkce.verifier)));
    return pkce;
}

std::string SatsAPI::EscapeQueryValue(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // An unsigned type keeps std::isalnum defined for bytes above 0x7F and the shift below within
    // the table. A colon, 0x3A, becomes "%3A".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

void SatsAPI::LinkWalletOAuth() {
    const PKCE pkce = GeneratePKCE();
    if (pkce.verifier.empty()) return;
    // Verifier and state are stored before the browser opens, because the answer comes back later
    // through a deep link and OnLinkedWallet needs both. A new attempt overwrites the last one,
    // whose return is then ignored.
    WalletVerifier(pkce.verifier);
    WalletState(engine::Guid::NewGuid().ToString());
    const std::string address = paymentServiceApiBase + "/v0/oauth2/authorize?redirect_uri=" +
                                EscapeQueryValue(redirectURL) + "&scope=user&client_id=" + clientId +
                                "&response_type=code&code_challenge=" + pkce.challenge +
                                "&code_challenge_method=S256&state=" + WalletState();
    // The address carries the attempt's state and challenge: the log gets its masked form.
    engine::Debug::Log("opening " + engine::MaskUrl(address));
    engine::Browser::OpenURL(address);
}

void SatsAPI::OnLinkedWallet(std::string code, std::string state) {
    const std::string stored = WalletState();
    // An empty stored state means that no attempt is open, so a return with an empty state is
    // refused as well. The attempt stays open after a mismatch, and the right return can still
    // complete it.
    if (stored.empty() || state != stored) {
        engine::Debug::LogWarning("reward backend: a wallet link return that does not match the last attempt was ignored");
        return;
    }
    JsonNode payload = {{"code", std::move(code)}, {"verifier", WalletVerifier()}, {"GUID", savedGUID()}, {"state", stored}};
    DoPost(instance.Get(), "linkWallet", std::move(payload), [](bool ok, const JsonNode& reply) {
        // The attempt is over either way: its verifier and state are of no further use and
        // are not kept where anyone could read them.
        WalletVerifier("");
        WalletState("");
        // A new login brings the linked player's name, and its reply fires onWalletUpdated once
        // more. The event below fires earlier, while WalletUserName still has its old value.
        if (ok && BoolMember(reply, "success")) Login();
        onWalletUpdated.Invoke();
    });
}

namespace {

// Gives 0 to 15 for a hex digit of either case and -1 for any other character, which
// UnescapeQueryValue uses as its test.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns "+" into a space and "%XX" into one byte, so "a%2Bb" gives "a+b". A "%" without two hex
// digits after it is kept as it stands, so malformed text is passed on and not refused.
std::string UnescapeQueryValue(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

void SatsAPI::HandleDeepLink(const std::string& url) {
    const std::size_t query = url.find('?');
    // When there is no "?", find gives npos and substr takes the whole address. Addresses that do
    // not end in the expected path, or have no query, are left alone without a log line.
    std::string_view path = std::string_view(url).substr(0, query);
    const std::size_t fragment = path.find('#');
    path = path.substr(0, fragment);
    if (!path.ends_with("/onwalletlinked") || query == std::string::npos) return;
    std::string_view rest = std::string_view(url).substr(query + 1);
    rest = rest.substr(0, rest.find('#'));
    std::optional<std::string> code, state;
    // Cuts off one pair per round. In "code=a&x&state=b" the code is taken, "x" is skipped for
    // want of a "=", and the state is taken; the last pair leaves `rest` empty and ends the loop.
    // If a name occurs twice, the first one counts.
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view name = pair.substr(0, eq);
        if (name == "code" && !code) code = UnescapeQueryValue(pair.substr(eq + 1));
        if (name == "state" && !state) state = UnescapeQueryValue(pair.substr(eq + 1));
    }
    // An empty state passes here but is refused in OnLinkedWallet, where the stored state is then
    // either empty or different.
    if (!code || !state || code->empty()) {
        engine::Debug::LogWarning("account link: the return address carries no code or state");
        return;
    }
    OnLinkedWallet(std::move(*code), std::move(*state));
}

void SatsAPI::UnlinkWallet() {
    // The name is not cleared here. Login follows after either outcome and takes it from the
    // server's reply, then fires onWalletUpdated again.
    DoPost(instance.Get(), "logOutWallet", JsonNode{{"GUID", savedGUID()}}, [](bool ok, const JsonNode&) {
        if (ok) onWalletUpdated.Invoke();
        Login();
    });
}

// ---- 7. Engine callbacks --------------------------------------------------------------------

void SatsAPI::OnCreate() {
    // The client created last is the one that the static functions use.
    instance = this;
    // Chosen before OnStart sends anything. Slashes at the end are cut below, because RunRequest
    // puts its own "/" between the base and the function name.
    baseUrl = server == SERVER::DEV ? devServerAddress : liveServerAddress;
    deepLink_ = engine::DeepLink::Activated().Add(this, [](const std::string& url) { HandleDeepLink(url); });
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
}

void SatsAPI::OnStart() {
    // A saved identity logs in again with each client that starts. Without one, startedlogin lets
    // only the first client do so, so another that starts before the reply does not ask for a
    // second identity.
    if (HasSavedIdentity()) {
        Login();
    } else if (!startedlogin) {
        Login();
        startedlogin = true;
    }
    // A login already under way with no identity yet: its own 25 s check takes over.
    if (TavikRemoteConfig::RemoteConfigManager::IsRemoteConfigReady()) {
        GetShowWallet();
    } else {
        // The subscription is kept so that OnDestroyed can remove it.
        remoteConfigReady_ = TavikRemoteConfig::RemoteConfigManager::onRemoteConfigFetched.Add(this, [] { GetShowWallet(); });
    }
}

void SatsAPI::OnDestroyed() {
    TavikRemoteConfig::RemoteConfigManager::onRemoteConfigFetched.Remove(remoteConfigReady_);
    engine::DeepLink::Activated().Remove(deepLink_);
    // A newer client may already have taken the place; only the current one clears it.
    if (instance.Get() == this) instance = nullptr;
}

void SatsAPI::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("server", server);
    v("SatsGameID", SatsGameID);
    v("trackingLink", trackingLink);
    v("currentWithdrawLimit", currentWithdrawLimit);
}
