#include "engine/ui/UI.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

namespace engine {

SceneObject* RaycastResult::sceneObject() const { return graphic ? graphic->sceneObject() : nullptr; }

namespace {

// Collects the hits below `object` in drawing order (the last one is on top), leaving out the
// subtrees of nested canvases that sort on their own.
void CollectHits(const SceneObject* object, const Canvas* owner, Vector2 point, std::vector<RaycastResult>& hits,
                 std::vector<Graphic*>& scratch) {
    if (!object->activeInHierarchy()) return;
    if (Canvas* c = object->GetComponent<Canvas>(); c && c != owner && c->sortsOnItsOwn()) return;
    scratch.clear();
    object->GetComponents(scratch);
    for (Graphic* g : scratch) {
        if (!g->IsRaycastable()) continue;
        if (!g->rectTransform()->ContainsScreenPoint(point)) continue;
        hits.push_back(RaycastResult{g, const_cast<Canvas*>(owner), owner->sortingOrder});
    }
    for (std::size_t i = 0; i < object->childCount(); ++i) CollectHits(object->GetChild(i), owner, point, hits, scratch);
}

}  // namespace

std::vector<RaycastResult> UI::RaycastAll(Vector2 screenPoint) {
    std::vector<Canvas*> canvases;
    Canvas::GetActiveCanvases(canvases);
    for (Canvas* c : canvases) c->Refresh();
    std::vector<Canvas*> sorting;
    for (Canvas* c : canvases)
        if (c->sortsOnItsOwn() && c->isScreenSpace()) sorting.push_back(c);
    // Top first: the highest order, and among equals the canvas enabled last.
    std::stable_sort(sorting.begin(), sorting.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    std::reverse(sorting.begin(), sorting.end());

    std::vector<RaycastResult> all;
    std::vector<RaycastResult> inCanvas;
    std::vector<Graphic*> scratch;
    for (Canvas* c : sorting) {
        inCanvas.clear();
        CollectHits(c->sceneObject(), c, screenPoint, inCanvas, scratch);
        all.insert(all.end(), inCanvas.rbegin(), inCanvas.rend());
    }
    return all;
}

RaycastResult UI::Raycast(Vector2 screenPoint) {
    std::vector<RaycastResult> all = RaycastAll(screenPoint);
    return all.empty() ? RaycastResult{} : all.front();
}

bool UI::IsPointerOverUI() { return IsPointerOverUI(kMousePointerId); }

bool UI::IsPointerOverUI(int pointerId) {
    if (pointerId == kMousePointerId) {
        Vector3 p = Input::mousePosition();
        return static_cast<bool>(Raycast({p.x, p.y}));
    }
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::GetTouch(i);
        if (t.fingerId == pointerId) return static_cast<bool>(Raycast(t.position));
    }
    return false;
}

SceneObject* UI::CreateElement(std::string name, Transform* parent) {
    return SceneObject::CreateWith<RectTransform>(std::move(name), parent);
}

}  // namespace engine
