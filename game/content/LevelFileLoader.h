#pragma once
// LevelFileLoader: brings the level files (prefabs, one level each) into the scene and hands
// them to the level database on the same object, in the order listed. A file that cannot be
// read, has a problem anywhere in it (an unknown component type, a malformed member, a
// reference to nothing), holds no level, or names an object type the object database does not
// know is an error naming the file; that level is left out and the next one loads.
//
// Runs at creation, so every level is in the list before any start callback.

#include <string>
#include <vector>

#include "engine/scene/Component.h"

class LevelFileLoader : public engine::Component {
public:
    // Prefab names below assets/prefabs ("levels/Level1").
    std::vector<std::string> levelFiles;

    void OnCreate() override;
    // Loads one file under this object and appends its level; false (logged) when left out.
    bool LoadLevel(const std::string& name);

    void Fields(engine::FieldVisitor& v) override;

    int loadedCount = 0;
    int rejectedCount = 0;
};
