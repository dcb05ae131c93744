/*
 * Loads each listed prefab under this object's transform at creation and tallies the results.
 * LoadPrefab treats a partly loaded file as a failure, so a prefab ends up in the scene either
 * without reported problems or not at all.
 */
#include "game/content/ScenePrefabLoader.h"

#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "engine/resources/Files.h"
#include "engine/resources/SceneFile.h"
#include "engine/scene/Objects.h"

ENGINE_REGISTER(ScenePrefabLoader, engine::Component);

void ScenePrefabLoader::OnCreate() {
    for (const std::string& name : prefabs) {
        if (LoadPrefab(name)) ++loadedCount;
        else ++rejectedCount;
    }
}

bool ScenePrefabLoader::LoadPrefab(const std::string& name) {
    auto reject = [&](const std::string& why) {
        engine::Debug::LogError("prefab file \"" + name + "\": " + why + "; it is left out");
        return false;
    };
    auto path = engine::SafeJoin(engine::Application::assetsFolder() / "prefabs", name + ".prefab.json");
    if (!path) return reject(path.error());
    auto loaded = engine::SceneFile::Load(path.value(), nullptr, transform());
    if (!loaded) return reject(loaded.error());
    // The load can succeed and still report problems, and by then its objects are in the scene.
    // They are destroyed here before the refusal is logged.
    if (loaded->errorCount > 0) {
        for (const auto& root : loaded->roots)
            if (root) engine::DestroyImmediate(root.Get());
        return reject(std::to_string(loaded->errorCount) + " problem(s) while loading (see the errors above)");
    }
    return true;
}

void ScenePrefabLoader::Fields(engine::FieldVisitor& v) { v("prefabs", prefabs); }
