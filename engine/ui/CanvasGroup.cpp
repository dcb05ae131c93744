/*
 * Works out how the groups on an object and its ancestors combine: opacities multiply, while a
 * single refusal is enough to block interaction or raycasts. The three static queries share one
 * upward walk and keep no cache, so they read current values. Changes that affect hit lists are
 * reported to Canvas, which then rebuilds them.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/Canvas.h"

ENGINE_REGISTER(engine::CanvasGroup, engine::Component);

namespace engine {

namespace {

// Walks the enabled groups from `object` upwards, stopping after one that ignores its
// parents; `visit` returns false to stop early.
template <class F>
void ForEachGroup(const SceneObject* object, F&& visit) {
    std::vector<CanvasGroup*> groups;
    for (const SceneObject* o = object; o; o = o->parent()) {
        groups.clear();
        o->GetComponents(groups);
        bool stop = false;
        for (CanvasGroup* g : groups) {
            // A disabled group is passed over entirely, so its ignoreParentGroups does not end the
            // walk either.
            if (!g->enabled()) continue;
            if (!visit(*g)) return;
            // Only noted here, so the remaining groups on the same object still count; the walk
            // ends before the parent.
            if (g->ignoreParentGroups()) stop = true;
        }
        if (stop) return;
    }
}

}  // namespace

// Groups of 0.5 and 0.5 give 0.25, and no group gives 1. The product is not clamped.
float CanvasGroup::EffectiveAlpha(const SceneObject* object) {
    float a = 1.0f;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        a *= g.alpha;
        return true;
    });
    return a;
}

bool CanvasGroup::AllowsInteraction(const SceneObject* object) {
    bool allowed = true;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        if (!g.interactable) allowed = false;
        // Returning false ends the walk at the first refusal, as no later group could undo it.
        return allowed;
    });
    return allowed;
}

bool CanvasGroup::BlocksRaycasts(const SceneObject* object) {
    bool blocks = true;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        if (!g.blocksRaycasts()) blocks = false;
        return blocks;
    });
    return blocks;
}

// Raises the version only on a real change, since each rise makes all canvases rebuild. The plain
// fields alpha and interactable raise nothing when written.
void CanvasGroup::SetBlocksRaycasts(bool value) {
    if (blocksRaycasts_ == value) return;
    blocksRaycasts_ = value;
    Canvas::InterfaceChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool value) {
    if (ignoreParentGroups_ == value) return;
    ignoreParentGroups_ = value;
    Canvas::InterfaceChanged();
}

void CanvasGroup::OnEnabled() { Canvas::InterfaceChanged(); }

void CanvasGroup::OnDisabled() { Canvas::InterfaceChanged(); }

void CanvasGroup::Fields(FieldVisitor& v) {
    // A visit may write any field.
    Canvas::InterfaceChanged();
    Component::Fields(v);
    v("alpha", alpha);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts_);
    v("ignoreParentGroups", ignoreParentGroups_);
}

}  // namespace engine
