#pragma once
// UILevelProgressBar: the bar at the top of the round. It shows how much of the level the hole
// has swallowed (never 100%: the last object ends the round), the level numbers on both ends,
// the attempt count and the food of the level, and marks the best share a failed round of this
// level reached. The best share is raised while a round is being played only, so the win's reset
// of the best to 0 holds whichever of the bar and the hole heard the last swallow first.
//
// Main thread only.

#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"

class UILevelProgressBar : public engine::Component {
public:
    engine::Ref<engine::UIText> progressNumber;
    engine::Ref<engine::UIText> leftNumber;
    engine::Ref<engine::UIText> rightNumber;
    engine::Ref<engine::UIText> attemptCount;
    engine::Ref<engine::UIText> foodItem;
    engine::Ref<engine::RectTransform> handleParent;
    engine::Ref<engine::SceneObject> currentProgressHandle;
    engine::Ref<engine::RectTransform> bestProgressHandle;
    engine::Ref<engine::UIImage> silhouetteFoodIconFill;
    engine::Ref<engine::UISlider> slider;

    // The bar of the scene, for the host's status line.
    static inline engine::Ref<UILevelProgressBar> instance;

    void OnCreate() override;
    void OnEnabled() override;

    void OnReset();
    void OnProgress(engine::SceneObject* obj);
    // Puts the best marker at `dt` along the bar with its percentage.
    void SetBestScore(float dt);
    // A test hook bound to no control.
    void sdfsdf();

    // The share of the level swallowed after `collected` of `total` objects: the last object
    // but one fills the bar, and a level of one object is full at its first swallow.
    static float Share(int collected, int total);
    // "n%" for a share, rounded half to even and never above 99.
    static std::string Percent(float share);

    void Fields(engine::FieldVisitor& v) override;

private:
    void ShowLevelNumbers();
};
