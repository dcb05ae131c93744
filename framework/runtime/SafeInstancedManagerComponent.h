#pragma once
// SafeInstancedManagerComponent<T>: one process-wide instance of a framework service
// component, reached through T::instance() with no start-up code. The first read adopts the
// single copy placed in the loaded scenes, or creates a persistent object named after T.
//
// A class derives from the base closed over itself:
//     class Database : public SafeInstancedManagerComponent<Database> { ... };
//
// Main thread only.

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/scene/Component.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

namespace Tavik::Core {

template <class T>
class SafeInstancedManagerComponent : public engine::Component {
public:
    // The instance; never null. Reading it may adopt, replace or create the instance.
    static T* instance() {
        if (T* current = _instance.Get()) return current;

        const std::string shortName = engine::Types::ShortName<T>();
        std::vector<T*> copies = engine::FindObjectsOfType<T>();
        if (copies.size() == 1) {
            // A copy placed by hand is adopted as it is: it stays with its scene and is not
            // made persistent, so the next read after that scene goes creates a fresh one.
            _instance = copies.front();
            copies.front()->sceneObject()->name = shortName;
            return copies.front();
        }
        if (copies.size() > 1) {
            // Keeping any one of them would pick a winner by creation order, which a scene
            // edit can change silently; starting from a clean copy makes the fault visible.
            engine::Debug::LogError("Class " + shortName +
                                    " exists multiple times in violation of singleton pattern. Destroying all copies");
            for (T* copy : copies) engine::Destroy(copy->sceneObject());
        }

        engine::SceneObject* holder = engine::SceneObject::Create(shortName);
        engine::DontDestroyOnLoad(holder);
        T* created = holder->AddComponent<T>();
        _instance = created;
        return created;
    }

    static void SetInstance(T* value) { _instance = value; }

private:
    // A weak handle, so an instance whose object is destroyed reads as absent and the next
    // read finds or creates a new one.
    static inline engine::Ref<T> _instance;
};

}  // namespace Tavik::Core
