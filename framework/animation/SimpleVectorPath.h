#pragma once
// SimpleVectorPath: a polyline laid out in the scene by an ordered list of point objects. It
// tells where a distance along the line lies and which way the line runs there, and walks
// objects onto and along the line at a constant speed with linear tweens.
//
// The length is measured once, on the first read, and cached: moving the points later changes
// the positions that GetPositionAndDirection reports (it reads the points every call) but not
// the length, so a walk keeps its duration.
//
// Points whose objects have been destroyed are left out of every measurement. A path needs two
// or more points; with fewer it reports the one point (or the origin) with no direction.

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

class SimpleVectorPath : public engine::Component {
public:
    struct PositionAndDirection {
        engine::Vector3 position;
        engine::Vector3 direction;
    };

    // The corners of the line, first to last.
    std::vector<engine::Ref<engine::Transform>> points;

    // The cached total length; measured on the first read.
    float totalLength() const;

    PositionAndDirection GetPositionAndDirection(float distance) const;
    engine::Vector3 GetPosition(float distance) const { return GetPositionAndDirection(distance).position; }

    // Turns `obj` to the first point at once, then moves it there in a straight line at `speed`
    // units per second after `delay` seconds; `callback` when it arrives.
    void AnimateObjectToPath(engine::Transform* obj, float speed = 5.0f, std::function<void()> callback = nullptr,
                             float delay = 0.0f);
    // Moves `obj` from the start to the end of the line at `speed`, facing its direction.
    void AnimateObjectAlongPath(engine::Transform* obj, float speed = 5.0f, std::function<void()> callback = nullptr,
                                float delay = 0.0f);
    // The approach, then the walk along the line without a further delay.
    void AnimateObjectToAndAlongPath(engine::Transform* obj, float speed = 5.0f,
                                     std::function<void()> callback = nullptr, float delay = 0.0f);

    void Fields(engine::FieldVisitor& v) override;

private:
    // World positions of the points that still exist, in order.
    std::vector<engine::Vector3> LivePositions() const;
    // A non-positive speed would give a tween that never ends; such a call is refused.
    static bool CheckSpeed(float speed, const char* operation);

    // -1 until the first read of totalLength.
    mutable float _pathLength = -1.0f;
};
