#pragma once
// ScenePrefabLoader: brings scene parts kept in their own prefab files (the end scene, the
// shop, booster and map screens) into the scene under this object, at creation, in the order
// listed. A file that cannot be read, or has a problem anywhere in it, is an error naming the
// file; what loaded of it is removed and the next file loads.

#include <string>
#include <vector>

#include "engine/scene/Component.h"

class ScenePrefabLoader : public engine::Component {
public:
    // Prefab names below assets/prefabs ("endscene/EndScene").
    std::vector<std::string> prefabs;

    int loadedCount = 0;
    int rejectedCount = 0;

    void OnCreate() override;
    bool LoadPrefab(const std::string& name);

    void Fields(engine::FieldVisitor& v) override;
};
