#pragma once
// CanvasGroup: settings shared by an element and everything below it: an alpha that multiplies
// the elements' own, whether its selectables can be used, and whether its elements catch the
// pointer. Groups combine up the hierarchy until a group that ignores its parents' groups.

#include "engine/scene/Component.h"

namespace engine {

class SceneObject;

class CanvasGroup : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    // False lets the pointer through to what lies below the group's elements.
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool value);
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool value);

    // The product of the alphas of the enabled groups on `object` and above it.
    static float EffectiveAlpha(const SceneObject* object);
    // False when an enabled group on `object` or above it turns interaction off.
    static bool AllowsInteraction(const SceneObject* object);
    // False when an enabled group on `object` or above it lets the pointer through.
    static bool BlocksRaycasts(const SceneObject* object);

    void OnEnabled() override;
    void OnDisabled() override;
    void Fields(FieldVisitor& v) override;

private:
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

}  // namespace engine
