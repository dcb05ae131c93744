#pragma once
// Pointer events: what the event system tells the element under a pointer. A component takes
// part by implementing one of the handler interfaces below; the event system sends each event
// to the nearest object at or above the element hit that has an enabled component handling it.
//
// The pointers inside PointerEventData are valid during the call only.

#include "engine/math/Vector2.h"

namespace engine {

class Graphic;
class SceneObject;

// The mouse pointer's id; touches use their finger id (0 and up).
constexpr int kMousePointerId = -1;

struct PointerEventData {
    int pointerId = kMousePointerId;
    // Screen pixels (origin bottom left).
    Vector2 position;
    // Movement since the previous frame.
    Vector2 delta;
    Vector2 pressPosition;
    // The graphic under the pointer in this frame, and its object.
    Graphic* hitGraphic = nullptr;
    SceneObject* pointerEnter = nullptr;
    // The object that took the press, and the one that takes the drag.
    SceneObject* pointerPress = nullptr;
    SceneObject* pointerDrag = nullptr;
    bool dragging = false;
    bool eligibleForClick = false;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

}  // namespace engine
