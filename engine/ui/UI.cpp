#include "engine/ui/UI.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TouchFilter.h"

namespace engine {

SceneObject* RaycastResult::sceneObject() const { return graphic ? graphic->sceneObject() : nullptr; }

namespace {

// The working lists of a raycast. They keep their capacity from one raycast to the next, so
// the pointer's raycast in every frame it is held allocates nothing once warm. A raycast made
// while another one is under way (from a canvas's refresh) gets lists of its own.
struct RaycastScratch {
    std::vector<Canvas*> canvases;
    std::vector<Canvas*> sorting;
    std::vector<RaycastResult> all;
    bool inUse = false;
};

RaycastScratch& SharedScratch() {
    thread_local RaycastScratch scratch;
    return scratch;
}

// Every hit under the point into `s.all`, the top one first.
void RaycastInto(Vector2 screenPoint, RaycastScratch& s) {
    s.all.clear();
    s.canvases.clear();
    Canvas::GetActiveCanvases(s.canvases);
    for (Canvas* c : s.canvases) c->Refresh();
    s.sorting.clear();
    for (Canvas* c : s.canvases)
        if (c->isScreenSpace() && c->sortsOnItsOwnNow()) s.sorting.push_back(c);
    // Top first: the highest order, and among equals the canvas enabled last. A stable
    // insertion sort, as there are only a few canvases: std::stable_sort would take a buffer
    // from the heap in every raycast.
    for (std::size_t i = 1; i < s.sorting.size(); ++i)
        for (std::size_t j = i; j > 0 && s.sorting[j - 1]->sortingOrder > s.sorting[j]->sortingOrder; --j)
            std::swap(s.sorting[j - 1], s.sorting[j]);
    std::reverse(s.sorting.begin(), s.sorting.end());
    // Inside a canvas the later graphics lie on top.
    for (Canvas* c : s.sorting) {
        const std::vector<Canvas::HitTarget>& targets = c->hitTargets();
        for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
            Graphic* g = it->graphic.Get();
            if (!g || !it->ContainsScreenPoint(screenPoint)) continue;
            const TouchFilter* filter = it->filter.Get();
            if (filter && filter->enabled() && !filter->IsRaycastLocationValid(screenPoint)) continue;
            s.all.push_back(RaycastResult{g, c, c->sortingOrder});
        }
    }
}

}  // namespace

std::vector<RaycastResult> UI::RaycastAll(Vector2 screenPoint) {
    RaycastScratch own;
    RaycastInto(screenPoint, own);
    return std::move(own.all);
}

RaycastResult UI::Raycast(Vector2 screenPoint) {
    RaycastScratch& shared = SharedScratch();
    if (shared.inUse) {
        RaycastScratch own;
        RaycastInto(screenPoint, own);
        return own.all.empty() ? RaycastResult{} : own.all.front();
    }
    shared.inUse = true;
    RaycastInto(screenPoint, shared);
    shared.inUse = false;
    return shared.all.empty() ? RaycastResult{} : shared.all.front();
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
