/*
 * Measures the polyline through a list of scene points and moves objects to its start, along it,
 * or both in turn. Distance divided by speed gives each animation's duration, and its linear
 * progress is mapped back to a position every frame. Positions are read afresh from the live
 * points, while the total length is measured once and cached. The animations hold references
 * instead of raw pointers, so a moved object or path destroyed midway turns the remaining frames
 * into no-ops.
 */
#include "framework/animation/SimpleVectorPath.h"

#include <string>

#include "engine/log/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/types/Types.h"
#include "framework/runtime/SimpleAnimation.h"

ENGINE_REGISTER(SimpleVectorPath, engine::Component);

using engine::Ref;
using engine::Transform;
using engine::Vector3;
using Tavik::Core::SimpleAnimation;

namespace {

// Below this a segment has no direction: the unit vector of a zero-length step is zero.
constexpr float kShortSegment = 0.00001f;

Vector3 UnitOrZero(Vector3 v) {
    float length = v.magnitude();
    return length < kShortSegment ? Vector3() : v / length;
}

}  // namespace

void SimpleVectorPath::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("points", points);
}

// Unset or destroyed points are skipped and their neighbours joined directly: with the middle one
// of three gone, the path is the straight line between the outer two.
std::vector<Vector3> SimpleVectorPath::LivePositions() const {
    std::vector<Vector3> positions;
    positions.reserve(points.size());
    for (const Ref<Transform>& point : points)
        if (Transform* t = point.Get()) positions.push_back(t->position());
    return positions;
}

float SimpleVectorPath::totalLength() const {
    // A sum of distances is never negative, so -1 can mark a length not yet measured, while 0
    // remains a valid result for fewer than two points.
    if (_pathLength == -1.0f) {
        std::vector<Vector3> positions = LivePositions();
        float sum = 0.0f;
        for (std::size_t i = 1; i < positions.size(); ++i) sum += Vector3::Distance(positions[i - 1], positions[i]);
        _pathLength = sum;
    }
    return _pathLength;
}

SimpleVectorPath::PositionAndDirection SimpleVectorPath::GetPositionAndDirection(float distance) const {
    std::vector<Vector3> positions = LivePositions();
    // A single point is its own answer and an empty path gives the zero vector, both without a
    // direction.
    if (positions.size() < 2) return {positions.empty() ? Vector3() : positions.front(), Vector3()};

    // Read through the cache (measured now when it never was), so asking for a position
    // before the length caches it just as reading the length would.
    float length = totalLength();
    float d = engine::Mathf::Clamp(distance, 0.0f, length);

    float s = 0.0f;
    for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
        Vector3 step = positions[i + 1] - positions[i];
        float segment = step.magnitude();
        // For points at x = 0, 3 and 7 and d = 5, the first segment ends at 3 and is passed; the
        // second reaches 7, so the result is 3 + (5 - 3) = 5. A distance exactly on a corner
        // belongs to the segment that ends there, and so takes its direction.
        if (s + segment >= d) {
            Vector3 unit = UnitOrZero(step);
            return {positions[i] + unit * (d - s), unit};
        }
        s += segment;
    }
    // The points moved after the length was cached, or rounding left d just past the end.
    std::size_t last = positions.size() - 1;
    return {positions[last], UnitOrZero(positions[last] - positions[last - 1])};
}

bool SimpleVectorPath::CheckSpeed(float speed, const char* operation) {
    // Written as a test for above zero, this also refuses NaN; callers divide by the speed only
    // after it passes.
    if (speed > 0.0f) return true;
    engine::Debug::LogError(std::string("SimpleVectorPath.") + operation + ": speed must be positive, got " +
                            std::to_string(speed));
    return false;
}

void SimpleVectorPath::AnimateObjectToPath(Transform* obj, float speed, std::function<void()> callback,
                                           float delay) {
    std::vector<Vector3> positions = LivePositions();
    // The speed is checked last, so a null object or an empty path returns without an error in the
    // log. In each of these cases the callback is not run.
    if (!obj || positions.empty() || !CheckSpeed(speed, "AnimateObjectToPath")) return;

    Ref<Transform> first;
    for (const Ref<Transform>& point : points)
        if (point) {
            first = point;
            break;
        }
    Vector3 start = obj->position();
    // The object turns at once, even when a delay holds back its movement.
    obj->LookAt(positions.front(), Vector3::up());
    // Fixed at the call: 6 units at speed 3 take 2 seconds, even if the point moves closer or
    // farther during the approach.
    float duration = Vector3::Distance(start, positions.front()) / speed;

    Ref<Transform> moved = obj;
    // Keeps the last position read, so the approach still has a goal if the first point is
    // destroyed on the way; the lambda is mutable in order to update it.
    Vector3 target = positions.front();
    SimpleAnimation::AnimateLinear(
        duration, delay,
        [moved, first, start, target](float t) mutable {
            Transform* m = moved.Get();
            if (!m) return;
            // The first point is read every frame, so an approach follows a point that moves.
            if (Transform* f = first.Get()) target = f->position();
            m->SetPosition(start + (target - start) * engine::Mathf::Clamp01(t));
        },
        std::move(callback));
}

void SimpleVectorPath::AnimateObjectAlongPath(Transform* obj, float speed, std::function<void()> callback,
                                              float delay) {
    if (!obj || !CheckSpeed(speed, "AnimateObjectAlongPath")) return;
    // Length and duration are fixed for the whole run: 10 units at speed 2 take 5 seconds, and t =
    // 0.5 asks for the position at distance 5.
    float length = totalLength();
    Ref<Transform> moved = obj;
    Ref<SimpleVectorPath> path = this;
    SimpleAnimation::AnimateLinear(
        length / speed, delay,
        [moved, path, length](float t) {
            Transform* m = moved.Get();
            SimpleVectorPath* p = path.Get();
            if (!m || !p) return;
            PositionAndDirection at = p->GetPositionAndDirection(length * t);
            m->SetPosition(at.position);
            // On a zero-length segment there is no direction; the object keeps its facing.
            if (at.direction != Vector3()) m->LookAt(at.position + at.direction, Vector3::up());
        },
        std::move(callback));
}

void SimpleVectorPath::AnimateObjectToAndAlongPath(Transform* obj, float speed, std::function<void()> callback,
                                                   float delay) {
    Ref<Transform> moved = obj;
    Ref<SimpleVectorPath> path = this;
    // The second leg starts from the first one's completion, so a refused approach starts neither.
    AnimateObjectToPath(
        obj, speed,
        [moved, path, speed, callback = std::move(callback)]() {
            Transform* m = moved.Get();
            SimpleVectorPath* p = path.Get();
            // The delay was spent before the approach, hence 0 here. The caller's callback is
            // passed on to this leg and does not run between the two.
            if (m && p) p->AnimateObjectAlongPath(m, speed, callback, 0.0f);
        },
        delay);
}
