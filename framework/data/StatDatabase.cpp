/*
 * Draws random stats without repeats by copying the live entries of the singleton's list and
 * removing each one as it is picked.
 */
#include "framework/data/StatDatabase.h"

#include <string>

#include "engine/log/Debug.h"
#include "engine/math/Random.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Components::StatDatabase, engine::Component);

namespace Tavik::Components {

std::vector<engine::Ref<Stat>> StatDatabase::GetRandomStats(int count) {
    std::vector<engine::Ref<Stat>> result;
    StatDatabase* database = instance();
    if (!database || count <= 0) return result;
    std::vector<engine::Ref<Stat>> remaining;
    remaining.reserve(database->list.size());
    for (const engine::Ref<Stat>& stat : database->list) {
        // Empty references are left out here, so the size check and the draws below count live
        // stats only, and the database's own list is never changed.
        if (stat) remaining.push_back(stat);
    }
    if (static_cast<std::size_t>(count) > remaining.size()) {
        engine::Debug::LogError("GetRandomStats asked for " + std::to_string(count) + " stats but the stat database holds " +
                                std::to_string(remaining.size()));
        count = static_cast<int>(remaining.size());
    }
    result.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The result is used directly as an index, so it has to stay below the current size. With
        // 5 stats and a count of 2, the first draw picks among 5 and the second among the 4 left
        // by the erase.
        const int index = engine::Random::Range(0, static_cast<int>(remaining.size()));
        result.push_back(remaining[static_cast<std::size_t>(index)]);
        remaining.erase(remaining.begin() + index);
    }
    return result;
}

}  // namespace Tavik::Components
