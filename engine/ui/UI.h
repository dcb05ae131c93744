#pragma once
// UI: hit-testing of the interface. A raycast finds the top element under a screen point:
// canvases are taken by sorting order (highest first; among equals the later enabled one is on
// top), and inside a canvas later elements in hierarchy order (depth first, later siblings)
// lie on top of earlier ones. Only graphics that are active and enabled, marked as raycast
// targets, inside enabled canvases and below canvas groups that block raycasts are hit, and
// only where the graphic agrees that the point counts (a touch filter may narrow it).
// World-space canvases are not hit by screen points.

#include <string>
#include <vector>

#include "engine/math/Vector2.h"

namespace engine {

class Canvas;
class Graphic;
class SceneObject;
class Transform;

struct RaycastResult {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    int sortingOrder = 0;
    // The graphic's object (null when nothing was hit).
    SceneObject* sceneObject() const;
    explicit operator bool() const { return graphic != nullptr; }
};

class UI {
public:
    // The top element under the point, or an empty result.
    static RaycastResult Raycast(Vector2 screenPoint);
    // Every element under the point, the top one first.
    static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);

    // True when the mouse pointer lies over an interface element now.
    static bool IsPointerOverUI();
    // The same for a pointer id: kMousePointerId for the mouse, a finger id for a touch (false
    // when no such touch is down).
    static bool IsPointerOverUI(int pointerId);

    // A new interface element (an object with a RectTransform) under `parent`.
    static SceneObject* CreateElement(std::string name, Transform* parent = nullptr);
};

}  // namespace engine
