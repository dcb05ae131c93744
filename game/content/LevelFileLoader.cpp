/*
 * Brings the listed level prefabs into the scene when the component is created and counts how many
 * were accepted and refused. LoadLevel checks each one in stages and appends its level to the
 * database list only after the last check, so a refused file never reaches that list. Once a scene
 * file has loaded, every refusal first destroys the roots it brought in.
 */
#include "game/content/LevelFileLoader.h"

#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "engine/resources/Files.h"
#include "engine/resources/SceneFile.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"

ENGINE_REGISTER(LevelFileLoader, engine::Component);

void LevelFileLoader::OnCreate() {
    for (const std::string& name : levelFiles) {
        if (LoadLevel(name)) {
            ++loadedCount;
        } else {
            ++rejectedCount;
        }
    }
}

bool LevelFileLoader::LoadLevel(const std::string& name) {
    auto reject = [&](const std::string& why) {
        engine::Debug::LogError("level file \"" + name + "\": " + why + "; the level is left out");
        return false;
    };
    // Looked up before any file is read, so a missing database leaves nothing in the scene to
    // undo.
    LevelDatabase* database = sceneObject()->GetComponent<LevelDatabase>();
    if (!database) return reject("no level database beside the loader");
    auto path = engine::SafeJoin(engine::Application::assetsFolder() / "prefabs", name + ".prefab.json");
    if (!path) return reject(path.error());
    auto loaded = engine::SceneFile::Load(path.value(), nullptr, transform());
    if (!loaded) return reject(loaded.error());
    auto discard = [&] {
        for (const auto& root : loaded->roots)
            if (root) engine::DestroyImmediate(root.Get());
    };
    if (loaded->errorCount > 0) {
        discard();
        return reject(std::to_string(loaded->errorCount) + " problem(s) while loading (see the errors above)");
    }
    Level* level = nullptr;
    for (const auto& root : loaded->roots) {
        if (root && (level = root->GetComponentInChildren<Level>(true))) break;
    }
    if (!level) {
        discard();
        return reject("it holds no level");
    }
    // Entries with a number of 0 or less are skipped: an unknown type with number 3 rejects the
    // file, with number 0 it passes.
    for (Level::ObjectSpawn& entry : level->objects) {
        if (entry.number > 0 && !entry.obj.data()) {
            // Copied before the discard, because entry belongs to the level being destroyed and
            // the message still needs the type.
            const std::string type = entry.obj.type;
            discard();
            return reject("unknown object type \"" + type + "\"");
        }
    }
    database->list.emplace_back(level);
    return true;
}

void LevelFileLoader::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("levelFiles", levelFiles);
}
