#pragma once
// Plane: the points p with Dot(normal, p) + distance == 0; normal has unit length.

#include <cmath>

#include "engine/math/Ray.h"

namespace engine {

struct Plane {
    Vector3 normal = Vector3::up();
    float distance = 0.0f;

    Plane() = default;
    Plane(Vector3 inNormal, float d) : normal(inNormal.normalized()), distance(d) {}
    Plane(Vector3 inNormal, Vector3 inPoint)
        : normal(inNormal.normalized()), distance(-Vector3::Dot(normal, inPoint)) {}
    Plane(Vector3 a, Vector3 b, Vector3 c)
        : normal(Vector3::Cross(b - a, c - a).normalized()), distance(-Vector3::Dot(normal, a)) {}

    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0.0f; }
    Vector3 ClosestPointOnPlane(Vector3 p) const { return p - normal * GetDistanceToPoint(p); }

    // True when the ray meets the plane in front of its origin; `enter` is the distance along
    // the ray (0 when parallel, negative when the plane lies behind).
    bool Raycast(const Ray& ray, float& enter) const {
        float vdot = Vector3::Dot(ray.direction, normal);
        float ndot = -Vector3::Dot(ray.origin, normal) - distance;
        if (std::fabs(vdot) < 1e-7f) {
            enter = 0.0f;
            return false;
        }
        enter = ndot / vdot;
        return enter > 0.0f;
    }
};

}  // namespace engine
