/*
 * Turns each frame's pointer input into calls on the handler interfaces of scene objects. Process
 * takes the touches, or the mouse when there are none, finds the stored state of each pointer and
 * passes it to ProcessPointer, which raycasts the interface and handles press, drag and release in
 * that order. The state kept between frames ties a release to its press, and Cancel closes a press
 * that gets no normal release. Enabled systems register in a shared list, from which current()
 * picks the one that may dispatch.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/types/Types.h"
#include "engine/ui/UI.h"

ENGINE_REGISTER(engine::EventSystem, engine::Component);

namespace engine {

namespace {

std::vector<Ref<EventSystem>>& EnabledSystems() {
    static std::vector<Ref<EventSystem>> list;
    return list;
}

}  // namespace

EventSystem* EventSystem::current() {
    auto& list = EnabledSystems();
    // Drops entries whose component is gone before the rest are read. The list keeps the order of
    // enabling, so a system switched off and on again goes to the back.
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<EventSystem>& e) { return !e; }), list.end());
    for (const Ref<EventSystem>& e : list)
        if (e->isActiveAndEnabled()) return e.Get();
    return nullptr;
}

bool EventSystem::IsPointerOverUI(int pointerId) const { return UI::IsPointerOverUI(pointerId); }

void EventSystem::OnEnabled() { EnabledSystems().emplace_back(this); }

void EventSystem::OnDisabled() {
    // Must come before the clear: the states hold the objects that are still owed a release or an
    // end of drag.
    for (PointerState& s : pointers_) Cancel(s);
    pointers_.clear();
    auto& list = EnabledSystems();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Ref<EventSystem>& e) { return !e || e == this; }),
               list.end());
}

EventSystem::PointerState& EventSystem::StateFor(int id) {
    for (PointerState& s : pointers_)
        if (s.id == id) return s;
    // Growing the vector can move the states, so a reference from an earlier call must not be used
    // after this one.
    pointers_.push_back(PointerState{});
    pointers_.back().id = id;
    return pointers_.back();
}

void EventSystem::Process() {
    // Only the current event system dispatches, so two in a scene never double a click.
    if (current() != this) return;
    // The branches below set the flag again for each pointer the input reports; whatever stays
    // unset counts as vanished at the end.
    for (PointerState& s : pointers_) s.seen = false;
    int touches = Input::touchCount();
    if (touches > 0) {
        for (int i = 0; i < touches; ++i) {
            Touch t = Input::GetTouch(i);
            PointerState& s = StateFor(t.fingerId);
            s.seen = true;
            bool down = t.phase == TouchPhase::Began;
            bool up = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            ProcessPointer(s, t.position, down, up);
        }
    } else {
        Vector3 m = Input::mousePosition();
        PointerState& s = StateFor(kMousePointerId);
        s.seen = true;
        ProcessPointer(s, {m.x, m.y}, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0));
    }
    // A finger that vanished without an end, or the mouse while touches took over, is let go
    // without a click.
    for (PointerState& s : pointers_)
        if (!s.seen && s.pressed) Cancel(s);
}

void EventSystem::ProcessPointer(PointerState& s, Vector2 position, bool down, bool up) {
    RaycastResult hit = UI::Raycast(position);
    SceneObject* over = hit.sceneObject();
    PointerEventData data;
    data.pointerId = s.id;
    data.position = position;
    // Without a press the stored position may belong to an older touch with the same id, so it
    // gives no movement.
    data.delta = s.pressed ? position - s.position : Vector2();
    data.hitGraphic = hit.graphic;
    data.pointerEnter = over;
    s.position = position;

    if (down) {
        s.pressed = true;
        s.dragging = false;
        s.eligibleForClick = true;
        s.pressPosition = position;
        data.delta = Vector2();
        data.pressPosition = position;
        data.eligibleForClick = true;
        SceneObject* pressed = nullptr;
        // Climbs from the hit element and stops at the first object that takes the press. When
        // none does, the nearest click handler is remembered without a press call, so an object
        // that handles only clicks can still be clicked.
        for (SceneObject* o = over; o && !pressed; o = o->parent())
            if (ExecuteOn<IPointerDownHandler>(o, [&](IPointerDownHandler& h) { h.OnPointerDown(data); })) pressed = o;
        if (!pressed) pressed = FindEventHandler<IPointerClickHandler>(over);
        s.press = pressed;
        s.drag = FindEventHandler<IDragHandler>(over);
    }
    if (!s.pressed) return;

    data.pressPosition = s.pressPosition;
    data.pointerPress = s.press.Get();
    data.pointerDrag = s.drag.Get();
    data.eligibleForClick = s.eligibleForClick;

    // Drags.
    if (SceneObject* dragObject = s.drag.Get()) {
        // Compares squares to avoid a root. With a threshold of 10, a move of (6, 8) gives 100 and
        // starts the drag, while (6, 7) gives 85 and does not.
        if (!s.dragging && (position - s.pressPosition).sqrMagnitude() >= pixelDragThreshold * pixelDragThreshold) {
            ExecuteOn<IBeginDragHandler>(dragObject, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
            s.dragging = true;
            data.dragging = true;
        }
        if (s.dragging) {
            // Once press is null, later frames have nobody to notify again. When the pressed
            // object is also the drag object the press survives, so a drag released over it can
            // still end in a click.
            if (s.press.Get() != dragObject) {
                if (SceneObject* p = s.press.Get())
                    ExecuteOn<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
                s.press = nullptr;
                s.eligibleForClick = false;
                data.pointerPress = nullptr;
                data.eligibleForClick = false;
            }
            // The Ref is tested again because the handlers just run may have destroyed the drag
            // object.
            if (data.delta.sqrMagnitude() > 0.0f && s.drag)
                ExecuteOn<IDragHandler>(dragObject, [&](IDragHandler& h) { h.OnDrag(data); });
        }
    }

    if (up) {
        SceneObject* pressed = s.press.Get();
        if (pressed) ExecuteOn<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        // Looked up after the release handlers, which may have changed what is under the pointer.
        SceneObject* clickTarget = FindEventHandler<IPointerClickHandler>(UI::Raycast(position).sceneObject());
        // s.press is read a second time because the release handler may have destroyed the pressed
        // object.
        if (pressed && s.eligibleForClick && s.press && clickTarget == pressed)
            ExecuteOn<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
        if (s.dragging)
            if (SceneObject* d = s.drag.Get())
                ExecuteOn<IEndDragHandler>(d, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
        s.pressed = false;
        s.dragging = false;
        s.eligibleForClick = false;
        s.press = nullptr;
        s.drag = nullptr;
    }
}

void EventSystem::Cancel(PointerState& s) {
    // A pointer that is not pressed owes nobody a call, so repeated cancels do nothing.
    if (!s.pressed) return;
    PointerEventData data;
    data.pointerId = s.id;
    data.position = s.position;
    data.pressPosition = s.pressPosition;
    data.pointerPress = s.press.Get();
    data.pointerDrag = s.drag.Get();
    if (SceneObject* p = s.press.Get())
        ExecuteOn<IPointerUpHandler>(p, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    if (s.dragging)
        if (SceneObject* d = s.drag.Get()) ExecuteOn<IEndDragHandler>(d, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    int id = s.id;
    // Everything but the id is reset, as StateFor finds the entry by it.
    s = PointerState();
    s.id = id;
}

void EventSystem::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("pixelDragThreshold", pixelDragThreshold);
}

}  // namespace engine
