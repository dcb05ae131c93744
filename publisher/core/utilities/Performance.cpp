/*
 * Times named stretches of code on the monotonic steady clock. The measurements live in one
 * process-wide map behind a mutex, so all threads share the same keys. Starting creates or resets
 * an entry, ending freezes its elapsed time and logs it, and the queries read it live or frozen.
 * Entries are not removed, so a finished time stays readable until its key is started again.
 */
#include "publisher/core/utilities/Performance.h"

#include <chrono>
#include <map>
#include <mutex>

#include "publisher/core/logging/Log.h"

namespace Mirelo {

namespace {

using Clock = std::chrono::steady_clock;

struct Measurement {
    Clock::time_point start;
    Clock::duration elapsed{};
    bool running = false;
};

struct State {
    std::mutex mutex;
    // The transparent comparator lets find take a string_view without building a string; only
    // inserting needs one.
    std::map<std::string, Measurement, std::less<>> measurements;
};

State& Measurements() {
    static State state;
    return state;
}

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

}  // namespace

void Performance::StartExecution(std::string_view key) {
    State& s = Measurements();
    std::lock_guard lock(s.mutex);
    Measurement& m = s.measurements[std::string(key)];
    m.start = Clock::now();
    m.elapsed = {};
    m.running = true;
}

// The result is copied out under the lock and logged after its release, so logging never holds up
// other measurements. Ending a key twice logs the second call as not measured and keeps the first
// time.
void Performance::EndExecution(std::string_view key) {
    Clock::duration elapsed{};
    bool known = false;
    {
        State& s = Measurements();
        std::lock_guard lock(s.mutex);
        auto it = s.measurements.find(key);
        if (it != s.measurements.end() && it->second.running) {
            it->second.elapsed = Clock::now() - it->second.start;
            it->second.running = false;
            elapsed = it->second.elapsed;
            known = true;
        }
    }
    if (!known) {
        Log::InfoFormat("{0} The key {1} not being currently measured. ignoring", "Performance:", Quoted(key));
        return;
    }
    // Both casts drop the fraction: 1.5 ms is logged as 1 ms and 15000 ticks.
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(elapsed);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
    Log::InfoFormat("{0} Execution of {1} took {2} ms ({3} ticks)", "Performance:", Quoted(key),
                    static_cast<std::int64_t>(milliseconds.count()), static_cast<std::int64_t>(ticks.count()));
}

// A running key gives the time so far. For an unknown key, ticks is left as it was.
bool Performance::TryGetExecutionTimeTicks(std::string_view key, std::int64_t& ticks) {
    State& s = Measurements();
    std::lock_guard lock(s.mutex);
    auto it = s.measurements.find(key);
    if (it == s.measurements.end()) return false;
    const auto elapsed = it->second.running ? Clock::now() - it->second.start : it->second.elapsed;
    ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(elapsed).count();
    return true;
}

bool Performance::TryGetExecutionTimeSeconds(std::string_view key, double& seconds) {
    std::int64_t ticks = 0;
    if (!TryGetExecutionTimeTicks(key, ticks)) return false;
    seconds = static_cast<double>(ticks) / 1e7;
    return true;
}

}  // namespace Mirelo
