/*
 * Plays a game's reward service over HTTP, with players and payouts kept in SQLite. The handler
 * made in Install parses a POST body, deciphers its "data" field with the RSA private key and lets
 * State::Handle choose the answer by path, then records the request. A player call works on a copy
 * of the row, and its changes last only if Save is reached, so an early return discards them.
 * State's mutex guards all of this: State's own methods expect it to be held, while the public
 * scripting and assertion methods take it themselves.
 */
#include "tests/support/RewardBackend.h"

// Sections:
//   1. Crypto helpers (key pair, decipher, SHA-256, Base64)
//   2. Players in SQLite
//   3. Captcha image
//   4. Routes
//   5. Scripting and assertions

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <png.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>

namespace testsupport {

using engine::JsonNode;

// ---- 1. Crypto helpers -------------------------------------------------------------------------

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// The bytes belong to the BIO, so they are copied into a string before its owner frees it.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// The BIO reads the string in place, so the PEM text must outlive it. The result is null when the
// text holds no readable private key.
PKey ReadPrivateKey(const std::string& pem) {
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    return PKey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
}

// Writes only the public half, though the key passed in may hold both.
std::string PublicPemOf(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key);
    return BioText(bio.get());
}

// Returns an empty string for empty or malformed text, so a caller cannot tell the two apart and
// treats both as failure.
std::string Base64Decode(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return {};
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return {};
    // EVP_DecodeBlock counts padding as zero bytes, so its length is a multiple of 3 and one byte
    // comes off per '='. "TWE=" decodes to 3 bytes and is cut to the 2 of "Ma".
    std::size_t size = static_cast<std::size_t>(n);
    if (text.size() >= 1 && text[text.size() - 1] == '=') --size;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
    out.resize(size);
    return out;
}

// Gives the form in which an OAuth S256 code challenge is written, so that a verifier can be
// compared with the stored challenge.
std::string Base64UrlOfSha256(const std::string& text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    // The 32 digest bytes become 44 characters plus the terminating zero that the encoder writes,
    // which fits in 48. Without the '=' 43 remain.
    std::string b64(48, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), digest, SHA256_DIGEST_LENGTH);
    b64.resize(static_cast<std::size_t>(n));
    for (char& c : b64) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    b64.erase(std::remove(b64.begin(), b64.end(), '='), b64.end());
    return b64;
}

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    RAND_bytes(raw.data(), static_cast<int>(raw.size()));
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : raw) {
        // High half first, so the byte 0x3f becomes "3f" and the text is twice as long as the
        // input.
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string NewGuid() {
    const std::string h = RandomHex(16);
    // Cuts 32 random hex digits into groups of 8, 4, 4, 4 and 12. No version bits are set.
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::int64_t UtcDayNow() {
    using namespace std::chrono;
    // Whole days since the epoch, so the number changes at midnight UTC whatever the local time
    // zone.
    return duration_cast<hours>(system_clock::now().time_since_epoch()).count() / 24;
}

}  // namespace

// Returns the private PEM first and the public one second. The private text is not encrypted, so
// ReadPrivateKey needs no passphrase.
std::pair<std::string, std::string> RewardBackend::MakeKeyPair(int bits) {
    PKey key(EVP_RSA_gen(static_cast<unsigned int>(bits)), &EVP_PKEY_free);
    if (!key) throw std::runtime_error("RewardBackend: cannot make an RSA key");
    Bio bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return {BioText(bio.get()), PublicPemOf(key.get())};
}

// ---- 2. Players in SQLite ------------------------------------------------------------------------

namespace {

// One row of the players table, with the members in column order. The day fields say which day the
// counters beside them belong to; RollDay clears a counter whose day has passed.
struct Player {
    std::string guid;
    std::string gamertag;  // the linked account; "" when none
    double satoshi = 0;
    // The amount cashed out on consumedDay, counted against the withdraw limit.
    double consumed = 0;
    std::int64_t consumedDay = 0;
    double lastReward = 0;
    double rvClaimed = 0;
    std::int64_t spinCount = 0;
    std::int64_t spinDay = 0;
    // Index of the next streak reward, from 0, rather than a count of days claimed.
    std::int64_t streak = 0;
    // Starts at -1, which no present day equals, so a new player can claim at once.
    std::int64_t lastClaimDay = -1;
    double piggy = 0;
    std::string captchaPhrase;
    std::int64_t captchaSolved = 0;
};

// Owns the SQLite connection and turns rows into Player and RewardPayout values. It does no
// locking of its own and relies on the mutex in State.
class Db {
public:
    explicit Db(const std::string& file) {
        // Without a file name the database lives in memory and ends with this object; with one,
        // players survive into the next backend that opens it.
        if (sqlite3_open(file.empty() ? ":memory:" : file.c_str(), &db_) != SQLITE_OK) {
            throw std::runtime_error("RewardBackend: cannot open the player database");
        }
        // An existing table is kept as it is. Find and Save go by column position, so a change to
        // this list must be made in both of them and in any stored file.
        Exec("CREATE TABLE IF NOT EXISTS players (guid TEXT PRIMARY KEY, gamertag TEXT, satoshi REAL, consumed REAL,"
             " consumedDay INTEGER, lastReward REAL, rvClaimed REAL, spinCount INTEGER, spinDay INTEGER,"
             " streak INTEGER, lastClaimDay INTEGER, piggy REAL, captchaPhrase TEXT, captchaSolved INTEGER)");
        Exec("CREATE TABLE IF NOT EXISTS payouts (guid TEXT, destination TEXT, amount REAL)");
    }
    ~Db() { sqlite3_close(db_); }

    std::optional<Player> Find(const std::string& guid) {
        // Result columns count from 0 while bound parameters count from 1, so satoshi is column 2
        // here and parameter 3 in Save.
        sqlite3_stmt* s = Prepare("SELECT * FROM players WHERE guid = ?1");
        sqlite3_bind_text(s, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
        std::optional<Player> out;
        if (sqlite3_step(s) == SQLITE_ROW) {
            Player p;
            p.guid = Text(s, 0);
            p.gamertag = Text(s, 1);
            p.satoshi = sqlite3_column_double(s, 2);
            p.consumed = sqlite3_column_double(s, 3);
            p.consumedDay = sqlite3_column_int64(s, 4);
            p.lastReward = sqlite3_column_double(s, 5);
            p.rvClaimed = sqlite3_column_double(s, 6);
            p.spinCount = sqlite3_column_int64(s, 7);
            p.spinDay = sqlite3_column_int64(s, 8);
            p.streak = sqlite3_column_int64(s, 9);
            p.lastClaimDay = sqlite3_column_int64(s, 10);
            p.piggy = sqlite3_column_double(s, 11);
            p.captchaPhrase = Text(s, 12);
            p.captchaSolved = sqlite3_column_int64(s, 13);
            out = std::move(p);
        }
        // Each statement is finalized before its method returns, because sqlite3_close refuses to
        // close a connection that still has open statements.
        sqlite3_finalize(s);
        return out;
    }

    void Save(const Player& p) {
        // REPLACE deletes the row with the same guid and inserts a new one, so the 14 values must
        // all be given: a field left out would not keep its old value.
        sqlite3_stmt* s = Prepare("INSERT OR REPLACE INTO players VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14)");
        sqlite3_bind_text(s, 1, p.guid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, p.gamertag.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(s, 3, p.satoshi);
        sqlite3_bind_double(s, 4, p.consumed);
        sqlite3_bind_int64(s, 5, p.consumedDay);
        sqlite3_bind_double(s, 6, p.lastReward);
        sqlite3_bind_double(s, 7, p.rvClaimed);
        sqlite3_bind_int64(s, 8, p.spinCount);
        sqlite3_bind_int64(s, 9, p.spinDay);
        sqlite3_bind_int64(s, 10, p.streak);
        sqlite3_bind_int64(s, 11, p.lastClaimDay);
        sqlite3_bind_double(s, 12, p.piggy);
        sqlite3_bind_text(s, 13, p.captchaPhrase.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 14, p.captchaSolved);
        sqlite3_step(s);
        sqlite3_finalize(s);
    }

    void AddPayout(const RewardPayout& payout) {
        sqlite3_stmt* s = Prepare("INSERT INTO payouts VALUES (?1, ?2, ?3)");
        sqlite3_bind_text(s, 1, payout.guid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, payout.destination.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(s, 3, payout.amount);
        sqlite3_step(s);
        sqlite3_finalize(s);
    }

    std::vector<RewardPayout> Payouts() {
        std::vector<RewardPayout> out;
        sqlite3_stmt* s = Prepare("SELECT guid, destination, amount FROM payouts ORDER BY rowid");
        while (sqlite3_step(s) == SQLITE_ROW) out.push_back({Text(s, 0), Text(s, 1), sqlite3_column_double(s, 2)});
        sqlite3_finalize(s);
        return out;
    }

    std::vector<std::string> Guids() {
        std::vector<std::string> out;
        // Since Save replaces rows, rowid order is the order of the latest save, not of the first
        // login.
        sqlite3_stmt* s = Prepare("SELECT guid FROM players ORDER BY rowid");
        while (sqlite3_step(s) == SQLITE_ROW) out.push_back(Text(s, 0));
        sqlite3_finalize(s);
        return out;
    }

private:
    void Exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    // Throws with SQLite's message when the SQL does not compile. The caller owns the returned
    // statement and must finalize it.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("RewardBackend: ") + sqlite3_errmsg(db_));
        }
        return s;
    }
    // A NULL column reads as an empty string. The text is copied because SQLite's pointer is valid
    // only until the next step or finalize.
    static std::string Text(sqlite3_stmt* s, int column) {
        const unsigned char* t = sqlite3_column_text(s, column);
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3* db_ = nullptr;
};

// ---- 3. Captcha image ----------------------------------------------------------------------------

// A small grey picture whose dark stripes stand for the phrase's letters; the tests read the
// phrase from the backend, and a person running the game types what the log of the dev
// backend prints.
std::vector<std::uint8_t> CaptchaPng(const std::string& phrase) {
    constexpr int width = 160, height = 48;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height), 200);
    // Stripes start 28 pixels apart, so a phrase of five begins them at 8, 36, 64, 92 and 120, and
    // the widest, 15 pixels, ends well inside the 160.
    for (std::size_t i = 0; i < phrase.size(); ++i) {
        const int x0 = 8 + static_cast<int>(i) * 28;
        // The letter's code sets the width: 'a' is 97, leaves 1 and gives 5 pixels. 'm' gives 5 as
        // well, so the phrase cannot be read back from the picture with certainty.
        const int thickness = 4 + (static_cast<unsigned char>(phrase[i]) % 12);
        for (int y = 8; y < 40; ++y) {
            for (int x = x0; x < x0 + thickness && x < width; ++x) pixels[static_cast<std::size_t>(y * width + x)] = 40;
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the size needed; the second call writes the image
    // and sets size to the bytes used. A row stride of 0 means the rows are tightly packed.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<std::uint8_t> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    png_image_free(&image);
    return out;
}

}  // namespace

// ---- 4. Routes -----------------------------------------------------------------------------------

struct RewardBackend::State {
    // The seed makes captcha phrases and spin results repeatable. GUIDs and authorization codes
    // come from OpenSSL's random source and differ from run to run.
    explicit State(const RewardBackendOptions& o) : options(o), db(o.databaseFile), rng(o.seed) {}

    RewardBackendOptions options;
    std::mutex mutex;
    Db db;
    // Captchas and spins draw from the same sequence, so an added call of either kind shifts the
    // results that follow.
    std::mt19937 rng;
    // Null until the RewardBackend constructor reads or makes a key, which happens before the
    // routes are installed.
    PKey key{nullptr, &EVP_PKEY_free};
    std::vector<RewardRequest> requests;
    bool omitGuid = false;
    bool omitPublicKey = false;
    // When set, this text is sent in place of the real public key, even if it is empty.
    std::optional<std::string> publicKeyOverride;
    bool requireCaptcha = false;
    bool omitWithdrawLimit = false;
    // Paths as Handle sees them, without the leading slash, such as "Sats/doSpin".
    std::set<std::string> refused;
    int dayOffset = 0;
    struct Grant {
        std::string challenge;
        std::string gamertag;
    };
    std::map<std::string, Grant> grants;  // authorization code -> its challenge and account

    // The offset lets a test cross into another day without waiting or touching the system clock.
    std::int64_t Today() const { return UtcDayNow() + dayOffset; }

    // The deciphered inner object, or null.
    JsonNode Decipher(const std::string& data) {
        const std::string cipher = Base64Decode(data);
        if (cipher.empty()) return nullptr;
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(key.get(), nullptr),
                                                                        &EVP_PKEY_CTX_free);
        if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
            EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0) {
            return nullptr;
        }
        std::size_t length = 0;
        const auto* in = reinterpret_cast<const unsigned char*>(cipher.data());
        // The first call only reports the largest possible length, 256 bytes for a 2048-bit key;
        // the second writes the text and its true length. Without the resize below, the parser
        // would also be given the unused zero bytes.
        if (EVP_PKEY_decrypt(ctx.get(), nullptr, &length, in, cipher.size()) <= 0) return nullptr;
        std::string plain(length, '\0');
        if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, in, cipher.size()) <= 0) {
            return nullptr;
        }
        plain.resize(length);
        auto parsed = engine::Json::Parse(plain);
        // Text that deciphers to anything but a JSON object counts as a failure, so callers need
        // only test for an object.
        if (!parsed || !parsed->is_object()) return nullptr;
        return *parsed;
    }

    // A new player exists only in memory until the caller saves it.
    Player LoadOrNew(const std::string& guid) {
        if (auto found = db.Find(guid)) return *found;
        Player p;
        p.guid = guid;
        return p;
    }

    // Resets the daily counters when the stored day differs from today, in either direction. It
    // changes only the copy; if the call ends without a save, the next one simply rolls the day
    // again.
    void RollDay(Player& p) {
        const std::int64_t today = Today();
        if (p.consumedDay != today) {
            p.consumedDay = today;
            p.consumed = 0;
        }
        if (p.spinDay != today) {
            p.spinDay = today;
            p.spinCount = 0;
        }
    }

    JsonNode GameData(const Player& p) const {
        return JsonNode{{"Satoshi", p.satoshi}, {"lastRewardTime", ""}, {"dailyRvClaimed", p.rvClaimed},
                        {"satsConsumed", p.consumed}};
    }

    // One claim a day. Days left out do not matter here, and nothing resets the streak for them.
    bool CanClaim(const Player& p) const { return p.lastClaimDay != Today(); }

    // One backend call. `request` is already recorded; the reply is JSON.
    JsonNode Handle(const std::string& path, RewardRequest& request) {
        const JsonNode& body = request.body;
        // Gives an empty string when the node is no object or the field is missing or not a
        // string, so each branch needs only one check for bad input. It also copes with the null
        // body of a GET.
        auto text = [&](const JsonNode& node, const char* name) {
            auto it = node.is_object() ? node.find(name) : node.end();
            return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        // Looked at only by the functions that take enciphered data; login, captcha and wallet
        // paths answer as usual even when listed.
        const bool refuse = refused.count(path) != 0;
        const JsonNode badRequest = {{"success", false}, {"error", "bad request"}};

        if (path == "login") {
            std::string guid = text(body, "GUID");
            // An empty or unknown GUID gets a new identity, saved at once so that the calls that
            // follow find the player. A known GUID is kept.
            if (guid.empty() || !db.Find(guid)) {
                guid = NewGuid();
                db.Save(LoadOrNew(guid));
            }
            Player p = LoadOrNew(guid);
            // A player without an account is reported with the text "null", not with a JSON null.
            JsonNode reply = {{"gamerTag", p.gamertag.empty() ? "null" : p.gamertag}, {"success", true}};
            // The player has been created even when the reply hides the GUID, so Guids() still
            // lists it.
            if (!omitGuid) reply["GUID"] = guid;
            return reply;
        }
        // Answered before the player lookup, because this GET carries no body and so no GUID.
        if (path == "getWithdrawLimit") {
            if (omitWithdrawLimit) return JsonNode{{"success", true}};
            return JsonNode{{"withdrawLimit", options.withdrawLimit}};
        }

        // Everything else belongs to a known player.
        const std::string guid = text(body, "GUID");
        // The player is named by the plain outer body, even for functions whose arguments are
        // enciphered.
        auto found = guid.empty() ? std::nullopt : db.Find(guid);
        if (!found) return JsonNode{{"success", false}, {"error", "unknown player"}};
        Player p = *found;
        RollDay(p);

        if (path == "Sats/loginGame") {
            if (text(body, "gameID").empty()) return badRequest;
            JsonNode reply = {{"success", true}};
            // Data enciphered with an override that is not this backend's key does not decipher,
            // so later calls get "bad request".
            if (!omitPublicKey) reply["publicKey"] = publicKeyOverride ? *publicKeyOverride : PublicPemOf(key.get());
            return reply;
        }
        if (path == "Captcha/GetCaptcha") {
            static const char* letters = "abcdefghkmnpqrstuvwxyz23456789";
            std::string phrase;
            // The 30 must equal the number of characters in letters. The set leaves out
            // look-alikes such as l, o, 0 and 1.
            for (int i = 0; i < 5; ++i) phrase.push_back(letters[rng() % 30]);
            p.captchaPhrase = phrase;
            // A new image cancels an earlier success, so the new phrase has to be solved.
            p.captchaSolved = 0;
            db.Save(p);
            const std::vector<std::uint8_t> png = CaptchaPng(phrase);
            JsonNode bytes = JsonNode::array();
            for (std::uint8_t b : png) bytes.push_back(b);
            // The picture goes out as Node.js writes a Buffer in JSON: a type and an array of byte
            // values, here starting 137, 80, 78, 71.
            return JsonNode{{"png", {{"type", "Buffer"}, {"data", std::move(bytes)}}}};
        }
        if (path == "Captcha/Verify") {
            // The match is exact, including case. With no phrase stored even an empty guess fails,
            // so Verify cannot succeed before GetCaptcha.
            const bool ok = !p.captchaPhrase.empty() && text(body, "phrase") == p.captchaPhrase;
            p.captchaSolved = ok ? 1 : 0;
            if (!ok) p.captchaPhrase.clear();  // one guess per image
            db.Save(p);
            return JsonNode{{"success", ok}};
        }
        if (path == "Captcha/verified") return JsonNode{{"success", p.captchaSolved == 1}};
        if (path == "linkWallet") {
            const std::string code = text(body, "code");
            auto grant = grants.find(code);
            // The code must be known, the state must not be empty, and the hashed verifier must
            // equal the challenge the code was issued for. A refused attempt leaves the grant in
            // place.
            if (grant == grants.end() || text(body, "state").empty() ||
                Base64UrlOfSha256(text(body, "verifier")) != grant->second.challenge) {
                return JsonNode{{"success", false}, {"error", "link refused"}};
            }
            p.gamertag = grant->second.gamertag;
            // A code works once. The account name is copied first because erasing destroys the
            // grant it comes from.
            grants.erase(grant);
            db.Save(p);
            return JsonNode{{"success", true}};
        }
        if (path == "logOutWallet") {
            p.gamertag.clear();
            db.Save(p);
            return JsonNode{{"success", true}};
        }

        // The enciphered functions: one answer for every "data" that does not decipher.
        if (!request.dataDeciphered || text(request.data, "gameID").empty()) return badRequest;
        const JsonNode& data = request.data;
        JsonNode reply;
        if (path == "Sats/watchedAd") {
            const double revenue = data.value("adRevenue", 0.0);
            if (data.value("addToPiggy", false)) p.piggy += 1;
            (void)revenue;
            reply = {{"success", true}};
        } else if (path == "Sats/getReward") {
            p.satoshi += options.rewardPerBlocks;
            // Remembered for Sats/doubleLastReward, which adds this amount a second time.
            p.lastReward = options.rewardPerBlocks;
            reply = {{"success", true}, {"reward", options.rewardPerBlocks}};
        } else if (path == "Sats/doubleLastReward") {
            p.satoshi += p.lastReward;
            reply = {{"success", true}};
        } else if (path == "Sats/getGameRVReward") {
            const double revenue = data.value("adRevenue", 0.0);
            // Ad revenue adds a bonus of at most 50: 0.02 adds 20, while 0.05 and anything above
            // add 50.
            const double reward = options.rvReward + std::min(revenue * 1000.0, 50.0);
            p.satoshi += reward;
            p.rvClaimed += 1;
            reply = {{"success", true}, {"reward", reward}};
        } else if (path == "Sats/getSpindata") {
            reply = {{"playerData", {{"lastSpin", std::to_string(p.spinDay)}, {"dailySpinCount", p.spinCount}}},
                     {"spinData", options.spinValues}};
        } else if (path == "Sats/doSpin") {
            // Two spins a day. Refusal is checked here as well as at the end so that the reply
            // carries its error text and no random number is drawn.
            if (refuse || p.spinCount >= 2 || options.spinValues.empty()) {
                return JsonNode{{"success", false}, {"reward", 0}, {"error", "No Spins Allowed"}};
            }
            // Only the first 8 values can be won: with 10 configured the last two never come up,
            // and with 3 the draw is among those 3.
            const double value = options.spinValues[rng() % std::min<std::size_t>(options.spinValues.size(), 8)];
            p.spinCount += 1;
            p.satoshi += value;
            reply = {{"success", true}, {"reward", value}};
        } else if (path == "Sats/getGameData") {
            reply = GameData(p);
        } else if (path == "Sats/getGameStreakData") {
            JsonNode rows = JsonNode::array();
            for (std::size_t i = 0; i < options.streakRewards.size(); ++i) {
                rows.push_back({{"day", i}, {"rewardType", "satoshi"}, {"rewardAmount", options.streakRewards[i]}});
            }
            reply = {{"data", std::move(rows)}};
        } else if (path == "Sats/getUserStreakData") {
            reply = {{"canClaim", CanClaim(p)}, {"nextClaim", 0}, {"currentStreak", p.streak}};
        } else if (path == "Sats/claimUserStreak") {
            if (refuse || !CanClaim(p) || options.streakRewards.empty()) return JsonNode{{"success", false}};
            // The remainder keeps the index inside the table even if a stored streak came from a
            // longer one. With 7 rewards, a streak of 6 pays the last and then returns to 0.
            const auto day = static_cast<std::size_t>(p.streak) % options.streakRewards.size();
            p.satoshi += options.streakRewards[day];
            p.lastClaimDay = Today();
            p.streak = static_cast<std::int64_t>((day + 1) % options.streakRewards.size());
            reply = {{"success", true}};
        } else if (path == "Sats/requestCashout") {
            // Refusal must come first here: AddPayout writes to the database at once, and the
            // general check at the end could not take that back.
            if (refuse) return JsonNode{{"success", false}};
            std::string destination = text(data, "gamertag");
            // The linked account serves only when the field is absent. A field that is present but
            // empty stays empty and ends in the error below.
            if (!data.contains("gamertag")) destination = p.gamertag;
            if (destination.empty()) return JsonNode{{"success", false}, {"error", "No account linked"}};
            if (requireCaptcha && p.captchaSolved != 1) return JsonNode{{"success", false}, {"error", "require captcha"}};
            const double room = std::max(0.0, options.withdrawLimit - p.consumed);
            // Pays whole units within what is left of today's limit. With limit 100, consumed 70
            // and balance 45.8 it pays 30; with balance 12.7 it pays 12 and leaves 0.7.
            const double amount = std::floor(std::min(p.satoshi, room));
            if (amount <= 0) return JsonNode{{"success", false}, {"error", "Daily limit reached"}};
            p.satoshi -= amount;
            p.consumed += amount;
            // One solved captcha covers one cashout.
            p.captchaSolved = 0;
            db.AddPayout({p.guid, destination, amount});
            reply = {{"success", true}, {"consumed", amount}};
        } else {
            return JsonNode{{"success", false}, {"error", "unknown function"}};
        }
        // A refused call has changed only the copy of the player, so returning before Save leaves
        // the stored balance and counters as they were.
        if (refuse) return JsonNode{{"success", false}};
        db.Save(p);
        return reply;
    }
};

RewardBackend::RewardBackend(RewardBackendOptions options) : state_(std::make_unique<State>(options)) {
    // State took its own copy of the options, so they can still be read here.
    if (!options.privateKeyPem.empty()) {
        state_->key = ReadPrivateKey(options.privateKeyPem);
        if (!state_->key) throw std::runtime_error("RewardBackend: the private key does not read");
        privatePem_ = options.privateKeyPem;
    } else {
        auto [priv, pub] = MakeKeyPair(2048);
        privatePem_ = priv;
        state_->key = ReadPrivateKey(priv);
    }
    // Derived from the key in use, so the published public half matches it whether the key was
    // given or made.
    publicPem_ = PublicPemOf(state_->key.get());
    // Comes last, so that no handler can run before the key is in place.
    Install();
}

// Defined here because unique_ptr needs the complete State type to delete it.
RewardBackend::~RewardBackend() = default;

std::string RewardBackend::baseUrl() const { return "http://127.0.0.1:" + std::to_string(http_.port()); }

void RewardBackend::Install() {
    static const char* posts[] = {"login", "Sats/loginGame", "Sats/watchedAd", "Sats/getReward",
                                  "Sats/doubleLastReward", "Sats/getGameRVReward", "Sats/getSpindata", "Sats/doSpin",
                                  "Sats/getGameData", "Sats/getGameStreakData", "Sats/getUserStreakData",
                                  "Sats/claimUserStreak", "Sats/requestCashout", "Captcha/GetCaptcha",
                                  "Captcha/Verify", "Captcha/verified", "linkWallet", "logOutWallet",
                                  "Sats/watchPiggyRV", "Sats/emptyPiggyBank"};
    auto route = [this](const std::string& method, const std::string& path) {
        // Method and path are captured by value because the handler lives on after Install
        // returns.
        http_.Route(method, "/" + path, [this, method, path](const httplib::Request& q, httplib::Response& r) {
            RewardRequest request;
            request.method = method;
            request.path = path;
            request.rawBody = q.body;
            if (method == "POST") {
                auto parsed = engine::Json::Parse(q.body);
                // A body that is not JSON becomes null; it is still recorded, and answered with
                // "bad request" without reaching Handle.
                request.body = parsed ? *parsed : JsonNode(nullptr);
            }
            // One lock covers deciphering, handling and recording, so the recorded order is the
            // order in which calls changed the players.
            std::lock_guard lock(state_->mutex);
            if (request.body.is_object() && request.body.contains("data") && request.body["data"].is_string()) {
                // Kept apart from dataDeciphered so that a test can tell a call without "data"
                // from one whose data could not be read.
                request.hadData = true;
                request.data = state_->Decipher(request.body["data"].get<std::string>());
                request.dataDeciphered = request.data.is_object();
            }
            JsonNode reply = request.body.is_object() || method == "GET"
                                 ? state_->Handle(path, request)
                                 : JsonNode{{"success", false}, {"error", "bad request"}};
            // Recorded after the answer is made, because Handle still reads the request and this
            // line moves it away. The reply holds its own values.
            state_->requests.push_back(std::move(request));
            r.set_content(engine::Json::Dump(reply), "application/json");
        });
    };
    for (const char* path : posts) route("POST", path);
    route("GET", "getWithdrawLimit");

    // The payment service's authorize page, for a run on this machine: it grants at once and
    // sends the browser back to the game's deep link with the code and the state.
    http_.Route("GET", "/v0/oauth2/authorize", [this](const httplib::Request& q, httplib::Response& r) {
        // No lock is held here, since IssueAuthorizationCode takes the mutex itself and a second
        // lock on the same thread would deadlock.
        const std::string code =
            IssueAuthorizationCode(q.get_param_value("code_challenge"), "local-player");
        const std::string back = q.get_param_value("redirect_uri") + "?code=" + code + "&state=" + q.get_param_value("state");
        r.status = 302;
        r.set_header("Location", back);
    });
}

// ---- 5. Scripting and assertions -----------------------------------------------------------------

void RewardBackend::SetOmitGuid(bool on) {
    // This and the other setters lock because tests call them while server threads may be
    // answering; a change holds from the next call handled.
    std::lock_guard lock(state_->mutex);
    state_->omitGuid = on;
}
void RewardBackend::SetOmitPublicKey(bool on) {
    std::lock_guard lock(state_->mutex);
    state_->omitPublicKey = on;
}
void RewardBackend::SetPublicKeyOverride(std::optional<std::string> pem) {
    std::lock_guard lock(state_->mutex);
    // An empty optional brings the real key back.
    state_->publicKeyOverride = std::move(pem);
}
void RewardBackend::SetRequireCaptcha(bool on) {
    std::lock_guard lock(state_->mutex);
    state_->requireCaptcha = on;
}
void RewardBackend::SetRefuse(const std::string& path, bool on) {
    std::lock_guard lock(state_->mutex);
    if (on) {
        state_->refused.insert(path);
    } else {
        state_->refused.erase(path);
    }
}
void RewardBackend::SetOmitWithdrawLimit(bool on) {
    std::lock_guard lock(state_->mutex);
    state_->omitWithdrawLimit = on;
}
void RewardBackend::AdvanceDays(int days) {
    std::lock_guard lock(state_->mutex);
    // Adds up over calls and touches no rows; each player's counters roll over at that player's
    // next call.
    state_->dayOffset += days;
}

std::string RewardBackend::IssueAuthorizationCode(const std::string& challenge, const std::string& gamertag) {
    std::lock_guard lock(state_->mutex);
    const std::string code = RandomHex(12);
    // Keeps the challenge so that linkWallet can later check the verifier, and the account that a
    // successful link will assign.
    state_->grants[code] = {challenge, gamertag};
    return code;
}

std::vector<RewardRequest> RewardBackend::Requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}
std::vector<RewardRequest> RewardBackend::Requests(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    std::vector<RewardRequest> out;
    for (const RewardRequest& r : state_->requests) {
        // Recorded paths have no leading slash, so ask for "login", not "/login".
        if (r.path == path) out.push_back(r);
    }
    return out;
}
std::vector<std::string> RewardBackend::Paths() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> out;
    for (const RewardRequest& r : state_->requests) out.push_back(r.path);
    return out;
}
void RewardBackend::ClearRequests() {
    std::lock_guard lock(state_->mutex);
    state_->requests.clear();
}
std::vector<RewardPayout> RewardBackend::Payouts() const {
    std::lock_guard lock(state_->mutex);
    return state_->db.Payouts();
}
std::vector<std::string> RewardBackend::Guids() const {
    std::lock_guard lock(state_->mutex);
    return state_->db.Guids();
}
double RewardBackend::Balance(const std::string& guid) const {
    std::lock_guard lock(state_->mutex);
    auto p = state_->db.Find(guid);
    // An unknown player reads as 0, the same as one with nothing.
    return p ? p->satoshi : 0.0;
}
void RewardBackend::SetBalance(const std::string& guid, double satoshi) {
    std::lock_guard lock(state_->mutex);
    // Creates the player when the GUID is unknown, so a test can set up a balance before the first
    // login, which then keeps that GUID.
    Player p = state_->LoadOrNew(guid);
    p.satoshi = satoshi;
    state_->db.Save(p);
}
void RewardBackend::SetConsumed(const std::string& guid, double consumed) {
    std::lock_guard lock(state_->mutex);
    Player p = state_->LoadOrNew(guid);
    // Stamps today's date first. Otherwise the next call would see an older day and set the amount
    // back to 0.
    state_->RollDay(p);
    p.consumed = consumed;
    state_->db.Save(p);
}
std::string RewardBackend::LinkedGamertag(const std::string& guid) const {
    std::lock_guard lock(state_->mutex);
    auto p = state_->db.Find(guid);
    return p ? p->gamertag : std::string();
}
std::string RewardBackend::CaptchaPhrase(const std::string& guid) const {
    std::lock_guard lock(state_->mutex);
    auto p = state_->db.Find(guid);
    // Empty for an unknown player, before any image was asked for, and after a wrong guess.
    return p ? p->captchaPhrase : std::string();
}
int RewardBackend::SpinCount(const std::string& guid) const {
    std::lock_guard lock(state_->mutex);
    auto p = state_->db.Find(guid);
    // Reads the row as stored, so after a day change the old count shows until a call that saves
    // the player.
    return p ? static_cast<int>(p->spinCount) : 0;
}
int RewardBackend::Streak(const std::string& guid) const {
    std::lock_guard lock(state_->mutex);
    auto p = state_->db.Find(guid);
    return p ? static_cast<int>(p->streak) : 0;
}

}  // namespace testsupport
