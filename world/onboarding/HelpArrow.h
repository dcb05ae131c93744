#pragma once
// HelpArrow: world-space arrows that point from the arrow holder (this component's object) at
// the targets of tutorial steps. An arrow is hidden while the holder is within
// `disappearRadius` of its target, and goes (its completion called) once its test holds.
//
// Arrows asked for during a frame join at the next late frame; an id already shown is not
// shown twice, though two asks with one id in one frame make two arrows. An arrow whose
// target is gone is dropped without its completion, and its arrow object is destroyed.
//
// Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

class HelpArrow : public engine::Component {
public:
    struct ArrowTarget {
        std::string id;
        engine::Ref<engine::Transform> target;
        std::function<bool()> isComplete;
        std::function<void()> onComplete;
        engine::Ref<engine::SceneObject> arrow;
    };

    // The one holder, set at its creation.
    static inline engine::Ref<HelpArrow> instance;

    // The arrow template, hidden at creation.
    engine::Ref<engine::SceneObject> helperArrow;
    float disappearRadius = 3.0f;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    void OnLateFrame() override;

    // Points an arrow at `target` until `complete` holds (by default: the local player is
    // within 1 unit of it), then runs `callback`. Without a holder, a template or a target,
    // nothing is shown.
    static void Show(const std::string& id, engine::Transform* target, std::function<bool()> complete = {},
                     std::optional<engine::Color> color = std::nullopt, std::function<void()> callback = {});

    // The test "the local player is closer than `distance` to `target`" (false without a
    // player or once the target is gone).
    static std::function<bool()> PlayerWithin(engine::Transform* target, float distance);

    // The arrows being shown, in order (for views and tests).
    const std::vector<ArrowTarget>& shown() const { return targets; }

private:
    std::vector<ArrowTarget> targets;
    std::vector<ArrowTarget> toAdd;
};
