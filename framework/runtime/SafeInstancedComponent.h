#pragma once
// SafeInstancedComponent<T>: the one instance of a scene manager placed by hand. The copy
// announces itself in OnCreate; before that (or when its announcement is gone) the first
// active T in the loaded scenes is taken. Nothing is ever created: with no copy in the scene
// instance() is null, silently.
//
// A class derives from the base closed over itself; an override of OnCreate calls this one
// first. When several copies exist, the one created last holds the slot.
//
// Main thread only.

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/Objects.h"

namespace Tavik::Core {

template <class T>
class SafeInstancedComponent : public engine::Component {
public:
    static T* instance() {
        if (!_instance) _instance = engine::FindObjectOfType<T>();
        return _instance.Get();
    }

    static void SetInstance(T* value) { _instance = value; }

    void OnCreate() override { _instance = static_cast<T*>(this); }

private:
    static inline engine::Ref<T> _instance;
};

}  // namespace Tavik::Core
