#pragma once
// StatDatabase: the singleton list of every stat, looked up by stat id.

#include <vector>

#include "engine/core/Ref.h"
#include "framework/data/BaseScriptableTypeDatabase.h"
#include "framework/data/Stat.h"

namespace Tavik::Components {

class StatDatabase : public Tavik::Core::BaseScriptableTypeDatabase<StatDatabase, Stat> {
public:
    // `count` distinct stats in the order drawn, each taken at a uniform random position of
    // the stats not drawn yet (the engine's random source). A count above the number of stats
    // is a caller error: it is logged and every stat is returned once. Empty without a
    // database.
    static std::vector<engine::Ref<Stat>> GetRandomStats(int count);
};

}  // namespace Tavik::Components
