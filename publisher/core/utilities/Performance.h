#pragma once
// Performance: named stopwatches whose results are logged at Info level.

#include <cstdint>
#include <string>
#include <string_view>

namespace Mirelo {

class Performance {
public:
    // Starts, or restarts, the stopwatch of the key.
    static void StartExecution(std::string_view key);
    // Stops it and logs how long it ran; an unknown key is logged as such.
    static void EndExecution(std::string_view key);
    static bool TryGetExecutionTimeSeconds(std::string_view key, double& seconds);
    // Ticks of 100 ns.
    static bool TryGetExecutionTimeTicks(std::string_view key, std::int64_t& ticks);
    // Profiler samples are not taken on this platform.
    static void BeginSample(std::string_view) {}
    static void EndSample() {}
};

}  // namespace Mirelo
