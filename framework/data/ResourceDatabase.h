#pragma once
// ResourceDatabase: the singleton list of the game's resources. At its creation it warns about
// resources whose backpack model cannot be drawn.

#include "framework/data/BaseScriptableTypeDatabase.h"
#include "framework/data/Resource.h"

namespace Tavik::Components {

class ResourceDatabase : public Tavik::Core::BaseScriptableTypeDatabase<ResourceDatabase, Resource> {
public:
    void OnCreate() override;
    // Logs the results of a fixed set of reference comparisons (a diagnostic nothing calls).
    void TestComparisons();
};

}  // namespace Tavik::Components
