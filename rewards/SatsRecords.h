#pragma once
// The reward backend's reply records: plain data read from a reply by member name. A member
// missing from the reply keeps the default below, an unknown member is ignored, and a member of
// the wrong kind is skipped, so a damaged reply degrades to defaults and never crashes.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/serialization/Json.h"
#include "engine/serialization/RecordJson.h"
#include "engine/types/Fields.h"

// The player's sats account for this game.
struct SatsGameData {
    double Satoshi = 0;            // the balance
    std::string lastRewardTime;
    double dailyRvClaimed = 0;
    double satsConsumed = 0;       // sats already paid out today

    void Fields(engine::FieldVisitor& v) {
        v("Satoshi", Satoshi);
        v("lastRewardTime", lastRewardTime);
        v("dailyRvClaimed", dailyRvClaimed);
        v("satsConsumed", satsConsumed);
    }
};

struct PlayerSpinData {
    std::string lastSpin = "0";
    double dailySpinCount = 0;  // spins taken today

    // Two spins a day; every spin after the first is paid for with a rewarded video.
    bool canSpin() const { return dailySpinCount < 2; }
    bool isRVSpin() const { return dailySpinCount > 0; }

    void Fields(engine::FieldVisitor& v) {
        v("lastSpin", lastSpin);
        v("dailySpinCount", dailySpinCount);
    }
};

struct SpinData {
    PlayerSpinData playerData;
    std::vector<double> spinData;  // the wheel's values

    void Fields(engine::FieldVisitor& v) {
        v("playerData", playerData);
        v("spinData", spinData);
    }
};

struct SpinRewardData {
    bool success = false;
    double reward = 0;  // the sats won

    void Fields(engine::FieldVisitor& v) {
        v("success", success);
        v("reward", reward);
    }
};

struct Streak {
    double day = 0;          // day index from 0
    std::string rewardType;  // rows of type "satoshi" are the backend's own rewards
    double rewardAmount = 0;

    void Fields(engine::FieldVisitor& v) {
        v("day", day);
        v("rewardType", rewardType);
        v("rewardAmount", rewardAmount);
    }
};

struct StreakData {
    std::vector<Streak> data;

    void Fields(engine::FieldVisitor& v) { v("data", data); }
};

struct UserStreakData {
    bool canClaim = false;
    double nextClaim = 0;
    double currentStreak = 0;  // index of today's streak day

    void Fields(engine::FieldVisitor& v) {
        v("canClaim", canClaim);
        v("nextClaim", nextClaim);
        v("currentStreak", currentStreak);
    }
};

// The captcha image as the backend sends it: the bytes of a PNG file as a list of numbers.
struct ByteArrayPNG {
    std::vector<std::int32_t> data;  // each 0-255

    void Fields(engine::FieldVisitor& v) { v("data", data); }
};

namespace SatsRecords {

// Reads a record from a reply; a reply that is not an object leaves the defaults.
template <class T>
T Read(const engine::JsonNode& reply) {
    T record;
    if (reply.is_object()) (void)engine::RecordJson::FromJson(reply, record, {.origin = "reward backend reply"});
    return record;
}

}  // namespace SatsRecords
