#pragma once
// EventSystem: sends the pointer's presses, releases, clicks and drags to the interface, once
// per frame from the engine's Input. The mouse (button 0) is one pointer; when the input
// reports touches, each touch is a pointer of its own and the mouse is left alone in that
// frame (a touch screen reports its first finger as the mouse too).
//
// Per pointer:
//   press    the element hit gets OnPointerDown (the nearest handler at or above it); the
//            object that took it, or else the nearest click handler, becomes the pressed one.
//   drag     once the pointer has moved `pixelDragThreshold` pixels from the press, the nearest
//            drag handler above the pressed element gets OnBeginDrag, then OnDrag on every
//            frame the pointer moves. A drag taken by another object than the pressed one ends
//            the press: the pressed object gets OnPointerUp and no click follows.
//   release  the pressed object gets OnPointerUp; it gets OnPointerClick when the nearest click
//            handler above the element now under the pointer is that same object; a drag
//            under way gets OnEndDrag.
// Handlers run inside the engine's exception boundary.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class EventSystem : public Component {
public:
    float pixelDragThreshold = 10.0f;

    // The first enabled event system on an active object, or null when there is none.
    static EventSystem* current();

    // Whether a pointer (kMousePointerId or a finger id) lies over an interface element now.
    bool IsPointerOverUI(int pointerId = kMousePointerId) const;

    // One frame of dispatch (OnFrame runs it; tests may call it between frames as well).
    void Process();

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override { Process(); }
    void Fields(FieldVisitor& v) override;

private:
    struct PointerState {
        int id = kMousePointerId;
        bool pressed = false;
        bool dragging = false;
        bool eligibleForClick = false;
        bool seen = false;
        Vector2 position;
        Vector2 pressPosition;
        Ref<SceneObject> press;
        Ref<SceneObject> drag;
    };

    PointerState& StateFor(int id);
    void ProcessPointer(PointerState& state, Vector2 position, bool down, bool up);
    // Releases a pointer whose touch vanished without an end, or all when disabled.
    void Cancel(PointerState& state);

    std::vector<PointerState> pointers_;
};

// Sends an event to the components of `object` that implement Handler (enabled ones only);
// true when at least one took it.
template <class Handler, class F>
bool ExecuteOn(SceneObject* object, F&& call);
// The nearest object at or above `object` with an enabled component implementing Handler.
template <class Handler>
SceneObject* FindEventHandler(SceneObject* object);

}  // namespace engine

#include "engine/core/Guard.h"
#include "engine/scene/ComponentSnapshot.h"
#include "engine/scene/SceneObject.h"

namespace engine {

template <class Handler, class F>
bool ExecuteOn(SceneObject* object, F&& call) {
    if (!object) return false;
    // A handler may add, destroy or deactivate things: the list is taken first and each
    // component is checked for life as it comes.
    ComponentSnapshot components;
    components.Add(object);
    bool taken = false;
    for (const Ref<Component>& ref : components) {
        Component* c = ref.Get();
        if (!c) continue;
        auto* h = dynamic_cast<Handler*>(c);
        if (!h || !c->isActiveAndEnabled()) continue;
        taken = true;
        Guard("pointer event handler", [&] { call(*h); });
    }
    return taken;
}

template <class Handler>
SceneObject* FindEventHandler(SceneObject* object) {
    for (SceneObject* o = object; o; o = o->parent()) {
        for (std::size_t i = 0; i < o->componentCount(); ++i) {
            Component* c = o->GetComponentAt(i);
            if (dynamic_cast<Handler*>(c) && c->isActiveAndEnabled()) return o;
        }
    }
    return nullptr;
}

}  // namespace engine
