#pragma once
// Scene and SceneManager: the loaded scenes and their root objects.
//
// One scene is active (new root objects go there). Objects marked with DontDestroyOnLoad live
// in the persistent scene and survive LoadScene; every other object goes with its scene.
// Scene objects are never freed while the engine runs, so a Scene& stays valid (an unloaded
// scene reads isLoaded() == false).
//
// Building: inside a SceneLoadScope, objects and components are made but their OnCreate waits
// until the outermost scope ends, and then runs for all of them in hierarchy order. Scene
// loading (LoadScene with a scene source) and Instantiate both build this way, so every
// OnCreate of a loaded scene runs before any OnStart, and code in one OnCreate finds every
// object of the scene already there.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"
#include "engine/scene/OwnedList.h"

namespace engine {

class SceneObject;

namespace detail {
struct World;
struct Lifecycle;
}  // namespace detail

class Scene {
public:
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    std::size_t rootCount() const { return roots_.size(); }
    std::vector<SceneObject*> GetRootObjects() const;

private:
    friend class SceneObject;
    friend class SceneManager;
    friend struct detail::World;
    friend struct detail::Lifecycle;
    std::string name_;
    bool loaded_ = true;
    detail::OwnedList<SceneObject> roots_;
};

enum class LoadSceneMode { Single, Additive };

class SceneManager {
public:
    // Builds a scene by name (the scene-file loader installs one); called inside a load scope.
    using SceneSource = std::function<Result<void>(std::string_view name, Scene& scene)>;
    static void SetSceneSource(SceneSource source);

    static Scene& GetActiveScene();
    static void SetActiveScene(Scene& scene);
    // A new, empty, loaded scene (additive); it does not become active.
    static Scene& CreateScene(std::string name);
    // Single: unloads every loaded scene except the persistent one, then makes a new scene of
    // this name active and fills it from the scene source (if any). During a frame the load
    // takes effect at the end of the frame, after the frame's destroy requests.
    static void LoadScene(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
    // Destroys the scene's objects (OnDisabled, OnDestroyed) and marks it unloaded.
    static void UnloadScene(Scene& scene);
    static Scene* GetSceneByName(std::string_view name);
    // Loaded scenes, the persistent one excluded.
    static std::size_t sceneCount();
    static Scene& GetSceneAt(std::size_t index);
    // The scene of DontDestroyOnLoad objects ("DontDestroyOnLoad").
    static Scene& PersistentScene();
    // Moves a root object (and its hierarchy) to another scene.
    static void MoveObjectToScene(SceneObject* object, Scene& scene);

    // Hold OnCreate of everything built until the outermost EndLoad.
    static void BeginLoad();
    static void EndLoad();
};

// RAII form of BeginLoad / EndLoad.
class SceneLoadScope {
public:
    SceneLoadScope() { SceneManager::BeginLoad(); }
    ~SceneLoadScope() { SceneManager::EndLoad(); }
    SceneLoadScope(const SceneLoadScope&) = delete;
    SceneLoadScope& operator=(const SceneLoadScope&) = delete;
};

}  // namespace engine
