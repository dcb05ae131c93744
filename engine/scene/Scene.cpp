/*
 * Manages the list of scenes: it creates, fills and unloads them, chooses the active one and moves
 * root objects between them. A load asked for during a frame is queued, and ProcessPendingLoads
 * later passes it to LoadSceneNow, which unloads the old scenes if asked, makes the new one and
 * lets the scene source fill it. Unloading clears a flag and destroys the roots but leaves the
 * entry in the list, so lookups test that flag. A depth counter holds back activation until the
 * outermost load ends.
 */
#include "engine/scene/Scene.h"

#include "engine/core/Guard.h"
#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

std::vector<SceneObject*> Scene::GetRootObjects() const {
    std::vector<SceneObject*> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) out.push_back(r.get());
    return out;
}

void SceneManager::SetSceneSource(SceneSource source) { detail::TheWorld().sceneSource = std::move(source); }

// Falls back in order: the current active scene if still loaded, the first loaded scene that is
// not persistent, then a new "Main". The caller therefore gets a loaded scene even after
// everything was unloaded.
Scene& SceneManager::GetActiveScene() {
    detail::World& w = detail::TheWorld();
    if (w.active && w.active->loaded_) return *w.active;
    for (auto& s : w.scenes) {
        if (s.get() != w.persistent && s->loaded_) {
            w.active = s.get();
            return *s;
        }
    }
    w.active = &CreateScene("Main");
    return *w.active;
}

void SceneManager::SetActiveScene(Scene& scene) {
    if (!scene.loaded_ || &scene == detail::TheWorld().persistent) {
        Debug::LogError("Scene \"" + scene.name_ + "\" cannot be the active scene");
        return;
    }
    detail::TheWorld().active = &scene;
}

Scene& SceneManager::CreateScene(std::string name) {
    detail::World& w = detail::TheWorld();
    auto scene = std::make_unique<Scene>();
    scene->name_ = std::move(name);
    // The list holds pointers, so its growth does not move existing scenes and references to them
    // stay valid.
    w.scenes.push_back(std::move(scene));
    return *w.scenes.back();
}

void SceneManager::LoadScene(std::string name, LoadSceneMode mode) {
    detail::World& w = detail::TheWorld();
    if (w.inFrame) {
        w.pendingLoads.emplace_back(std::move(name), mode);
        return;
    }
    detail::Lifecycle::LoadSceneNow(name, mode);
}

void SceneManager::UnloadScene(Scene& scene) {
    detail::World& w = detail::TheWorld();
    if (&scene == w.persistent) {
        Debug::LogError("The persistent scene cannot be unloaded");
        return;
    }
    if (!scene.loaded_) return;
    // Cleared before any object goes, so a callback that makes a root object during the teardown
    // does not get this scene from GetActiveScene.
    scene.loaded_ = false;
    if (w.active == &scene) w.active = nullptr;
    // A snapshot, because destroying a root changes roots_. The references also cover a root that
    // an earlier root's callbacks destroyed.
    std::vector<ObjectRef> roots;
    for (const auto& r : scene.roots_) roots.emplace_back(r.get());
    for (const ObjectRef& r : roots) {
        Object* o = r.Get();
        if (!o) continue;
        if (w.inFrame) {
            w.endOfFrameDestroys.push_back(r);
        } else {
            detail::Lifecycle::DestroyNow(o);
        }
    }
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    for (auto& s : detail::TheWorld().scenes)
        if (s->loaded_ && s->name_ == name) return s.get();
    return nullptr;
}

std::size_t SceneManager::sceneCount() {
    detail::World& w = detail::TheWorld();
    std::size_t n = 0;
    for (auto& s : w.scenes)
        if (s->loaded_ && s.get() != w.persistent) ++n;
    return n;
}

Scene& SceneManager::GetSceneAt(std::size_t index) {
    detail::World& w = detail::TheWorld();
    for (auto& s : w.scenes) {
        if (!s->loaded_ || s.get() == w.persistent) continue;
        // Counts down over eligible scenes only: with persistent, A, an unloaded B and C, index 1
        // gives C. An index past the end gives the active scene.
        if (index-- == 0) return *s;
    }
    return GetActiveScene();
}

Scene& SceneManager::PersistentScene() {
    detail::World& w = detail::TheWorld();
    if (!w.persistent) w.persistent = &CreateScene("DontDestroyOnLoad");
    return *w.persistent;
}

void SceneManager::MoveObjectToScene(SceneObject* object, Scene& scene) {
    if (!object || object->isDestroying()) return;
    if (object->parent_) {
        Debug::LogError("Only a root object can move to another scene; \"" + object->name + "\" has a parent");
        return;
    }
    if (object->scene_ == &scene) return;
    if (!scene.loaded_) {
        Debug::LogError("\"" + object->name + "\" cannot move to the unloaded scene \"" + scene.name_ + "\"");
        return;
    }
    // Ownership passes from the old scene's root list to the end of the new one. Only the root's
    // scene_ changes, since children find their scene through it.
    std::unique_ptr<SceneObject> owned = detail::Lifecycle::Detach(object);
    if (!owned) return;
    object->scene_ = &scene;
    scene.roots_.push_back(std::move(owned));
}

void SceneManager::BeginLoad() { ++detail::TheWorld().loadDepth; }

void SceneManager::EndLoad() {
    detail::World& w = detail::TheWorld();
    // An EndLoad without a matching BeginLoad is ignored, which keeps the depth from dropping
    // below zero.
    if (w.loadDepth == 0) return;
    // An Instantiate during a scene load goes from depth 1 to 2 and back without activating
    // anything; the flush comes when the load itself reaches 0.
    if (--w.loadDepth == 0) detail::Lifecycle::FlushPendingActivation();
}

namespace detail {

void Lifecycle::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    World& w = TheWorld();
    if (mode == LoadSceneMode::Single) {
        // Collected first, because unloading can run callbacks that add scenes to the list being
        // walked.
        std::vector<Scene*> loaded;
        for (auto& s : w.scenes)
            if (s->loaded_ && s.get() != w.persistent) loaded.push_back(s.get());
        for (Scene* s : loaded) SceneManager::UnloadScene(*s);
    }
    Scene& scene = SceneManager::CreateScene(name);
    // Set before the source runs, so root objects it creates without naming a scene land in this
    // one.
    if (mode == LoadSceneMode::Single) w.active = &scene;
    if (!w.sceneSource) return;
    SceneLoadScope scope;
    Result<void> result = Result<void>::Ok();
    bool ok = Guard("scene source", [&] { result = w.sceneSource(name, scene); });
    // A failed load is only reported: the scene stays loaded with whatever was built so far.
    if (ok && !result) Debug::LogError("Scene \"" + name + "\" could not be loaded: " + result.error());
}

void Lifecycle::ProcessPendingLoads() {
    World& w = TheWorld();
    while (!w.pendingLoads.empty()) {
        // Taken out of the queue before it runs, so loads requested meanwhile join the end and are
        // handled by this same loop.
        auto next = std::move(w.pendingLoads.front());
        w.pendingLoads.erase(w.pendingLoads.begin());
        LoadSceneNow(next.first, next.second);
    }
}

}  // namespace detail

}  // namespace engine
