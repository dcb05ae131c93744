#pragma once
// SceneFile: scenes and prefabs as JSON files, loaded into the scene and saved back.
//
// Sections:
//   1. The format
//   2. Loading (files, text, scenes by name, prefabs)
//   3. Saving
//
// ---- 1. The format
//     {"objects": [
//       {"name": "Player", "id": "player", "tag": "Player", "layer": "Player" (or 14),
//        "active": true,
//        "transform": {"localPosition": {"x": 0, "y": 1, "z": 0},
//                      "localRotation": {"x": 0, "y": 0, "z": 0, "w": 1},
//                      "localScale": {"x": 1, "y": 1, "z": 1}},
//        "components": [
//          {"type": "Game::Mover", "enabled": true,
//           "fields": {"speed": 3,
//                      "target": {"ref": "Player/Hand"},
//                      "body": {"ref": "Player", "component": "engine::RigidBody"},
//                      "friend": {"id": "player"},
//                      "settings": {"asset": "GameSettings"}}}],
//        "children": [ ...objects... ]}]}
// Every member is optional. "transform" may name a Transform subclass as "type"
// (engine::RectTransform) and holds that class's fields; "localEulerAngles" is accepted in
// place of "localRotation". Component fields are read through the class's field list
// (RecordJson). A Ref field holds null, {"asset": name} (a data asset, Resources.h), or an
// object of the same file by "ref" (a path of names from a root of the file, the first match
// at each step) or by "id"; "component" picks the first component of that class on it, and
// without it the object itself or its first component that fits the field is taken.
//
// Loading builds every object and component first, then fills every component's fields
// (so references find any object of the file), and only then runs the creation callbacks:
// every OnCreate of the file before any OnStart. A problem in one place (an unknown component
// type, a malformed member, a reference to nothing) is logged as an error naming the file and
// the object's path, and the rest still loads.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/serialization/Json.h"

namespace engine {

struct LoadedHierarchy {
    std::vector<Ref<SceneObject>> roots;
    // Problems logged while loading (each one a logged error).
    int errorCount = 0;
};

class SceneFile {
public:
    // ---- 2. Loading

    // Scene files are packaged data, bigger and deeper than most outside input, but still
    // read with limits so that a damaged one cannot take the game down.
    static JsonLimits Limits();

    // Builds the file's objects as roots of `scene` (the active scene when null), or as the
    // last children of `parent` when it is given. Fails only when the file cannot be read or
    // is not a scene file at all; problems inside it are logged and counted.
    static Result<LoadedHierarchy> Load(const std::filesystem::path& file, Scene* scene = nullptr,
                                        Transform* parent = nullptr);
    static Result<LoadedHierarchy> LoadText(std::string_view text, std::string_view origin, Scene* scene = nullptr,
                                            Transform* parent = nullptr);
    static Result<LoadedHierarchy> LoadNode(const JsonNode& root, std::string_view origin, Scene* scene = nullptr,
                                            Transform* parent = nullptr);

    // assets/scenes/<name>.scene.json into `scene`: the scene source of SceneManager.
    static Result<void> LoadSceneByName(std::string_view name, Scene& scene);
    // Makes SceneManager::LoadScene(name) read scene files.
    static void InstallSceneSource();

    // The template of assets/prefabs/<name>.prefab.json (one root object), loaded once and
    // kept for Instantiate. Templates sit below an inactive holder in the persistent scene,
    // so none of their callbacks ever runs and scene changes keep them; their own active
    // flags are those of the file, so copies come out as the file says. Null, with an error,
    // when the prefab is missing or unreadable.
    static SceneObject* LoadPrefab(std::string_view name);
    // Destroys every template (copies already made stay).
    static void UnloadPrefabs();

    // ---- 3. Saving

    // The hierarchies below `roots` in the format above. References to objects inside them
    // are written by path (or by an id made up where a path would be ambiguous), to held data
    // assets by name; references to anything else are written as null.
    static JsonNode Save(std::span<SceneObject* const> roots);
    static JsonNode Save(SceneObject& root);
    static std::string SaveText(std::span<SceneObject* const> roots);
    static Result<void> SaveFile(const std::filesystem::path& file, std::span<SceneObject* const> roots);
};

}  // namespace engine
