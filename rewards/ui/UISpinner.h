#pragma once
// UISpinner: the daily spin's wheel. It builds its labels once from the backend's values, turns
// freely while the backend decides, then slows down along its curve onto the prize's label and
// adds the prize to the shown balance.
//
// Angles are degrees about the wheel's axis, growing counter-clockwise on screen. A label at
// angle a sits under the pointer (straight up, 90 degrees) once the rotator stands at 90 - a.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "engine/types/Fields.h"

namespace engine {
class Animator;
class SceneObject;
class UIText;
}  // namespace engine

namespace BitCoinSDK {

// A curve from [0, 1] to a factor: keys joined by straight lines, flat beyond the ends.
struct SpinCurve {
    std::vector<engine::Vector2> keys{{0.0f, 0.0f}, {1.0f, 1.0f}};

    float Evaluate(float time) const;
    void Fields(engine::FieldVisitor& v) { v("keys", keys); }
};

struct SpinnerValueToken {
    float value = 0;
    engine::Ref<engine::SceneObject> label;
    float targetAngle = 0;
};

class UISpinner : public engine::Component {
public:
    engine::Ref<engine::SceneObject> rotator;
    engine::Ref<engine::SceneObject> centre;
    engine::Ref<engine::SceneObject> distance;
    engine::Ref<engine::UIText> labelTemplate;
    float maxRotationSpeed = 360.0f;
    float FAKE_OFFSET_DELETE_ME = 25.0f;
    SpinCurve slowDownCurve;
    engine::Ref<engine::Animator> needleAnimator;
    engine::Ref<engine::Animator> spinningCoin;
    std::vector<SpinnerValueToken> tokens;

    float radius = 200.0f;
    float rotationSpeed = 0.0f;
    float targetvalue = -1.0f;
    bool isSpinning = false;

    bool IsSetup() const { return _setup; }
    // The rotator's present angle in [0, 360).
    float CurrentAngle() const;

    void Setup(const std::vector<float>& values);
    void StartSpinning();
    // Stops a free spin at once (a refused spin): the wheel stands where it is.
    void StopSpinning();
    engine::Routine SetTargetValue(float value);
    void SpinTest() { StartSpinning(); }
    bool spinRunning() const;

    void Fields(engine::FieldVisitor& v) override;

private:
    engine::Routine Spin();
    void TurnBy(float degrees);

    bool _setup = false;
    engine::RoutineHandle t;
    double angle_ = 0.0;  // the rotator's angle, unwrapped
};

}  // namespace BitCoinSDK
