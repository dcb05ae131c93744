#pragma once
// WatchTable: one compact table of versions, a slot per watched thing, for a system that checks
// many things at every step (physics): reading the table touches a few cache lines instead of
// every watched object. A slot is made on first use; when its owner goes, the slot is given a
// new version and may serve another owner later, so a reader that remembers a version and a
// slot sees a change whenever either moved on. Slot 0 is never handed out. Main thread only,
// like every scene change.

#include <cstdint>
#include <vector>

namespace engine::detail {

class WatchTable {
public:
    // A slot holding `version`.
    std::uint32_t Acquire(std::uint64_t version) {
        std::uint32_t slot = 0;
        if (free_.empty()) {
            slot = static_cast<std::uint32_t>(values_.size());
            values_.push_back(version);
        } else {
            slot = free_.back();
            free_.pop_back();
            values_[slot] = version;
        }
        return slot;
    }
    // Gives the slot back; `finalVersion` must be newer than any it held.
    void Release(std::uint32_t slot, std::uint64_t finalVersion) {
        values_[slot] = finalVersion;
        free_.push_back(slot);
    }
    void Set(std::uint32_t slot, std::uint64_t version) { values_[slot] = version; }
    std::uint64_t Get(std::uint32_t slot) const { return values_[slot]; }

private:
    std::vector<std::uint64_t> values_ = std::vector<std::uint64_t>(1, 0);
    std::vector<std::uint32_t> free_;
};

}  // namespace engine::detail
