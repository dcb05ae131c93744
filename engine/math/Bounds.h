/*
 * Keeps only centre and half-size and derives the corners whenever a query needs them. SetMinMax
 * is the way back from corners, and both Encapsulate overloads end in it.
 */
#pragma once
// Bounds: an axis-aligned box by its centre and half-size (extents).

#include <cmath>
#include <utility>

#include "engine/math/Ray.h"

namespace engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;

    Bounds() = default;
    Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    void SetSize(Vector3 s) { extents = s * 0.5f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 mn, Vector3 mx) {
        // Corners 2 and 6 on an axis give extents 2 and centre 4.
        extents = (mx - mn) * 0.5f;
        center = mn + extents;
    }
    void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
    void Encapsulate(const Bounds& b) {
        // Two opposite corners are enough, since the boxes share their axes.
        Encapsulate(b.center - b.extents);
        Encapsulate(b.center + b.extents);
    }
    // The amount is added to the full size, so 2 moves each face out by 1.
    void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
    // The faces are inside.
    bool Contains(Vector3 p) const {
        Vector3 mn = min(), mx = max();
        return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
    }
    bool Intersects(const Bounds& b) const {
        Vector3 amn = min(), amx = max(), bmn = b.min(), bmx = b.max();
        // The boxes must overlap on all three axes; touching faces count.
        return amn.x <= bmx.x && amx.x >= bmn.x && amn.y <= bmx.y && amx.y >= bmn.y && amn.z <= bmx.z &&
               amx.z >= bmn.z;
    }
    // Clamps each axis separately. A point inside comes back unchanged, which makes SqrDistance 0
    // there.
    Vector3 ClosestPoint(Vector3 p) const { return Vector3::Max(min(), Vector3::Min(max(), p)); }
    float SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }
    // Slab test; `distance` is where the ray enters (0 when it starts inside).
    bool IntersectRay(const Ray& ray, float& distance) const {
        // Starting at 0 discards the part of the line behind the origin.
        float tmin = 0.0f;
        float tmax = Mathf::Infinity;
        Vector3 mn = min(), mx = max();
        for (int i = 0; i < 3; ++i) {
            float o = ray.origin[i], d = ray.direction[i];
            // Nearly parallel to this pair of faces: dividing would blow up, and the ray can only
            // hit if its origin already lies between them.
            if (std::fabs(d) < 1e-12f) {
                if (o < mn[i] || o > mx[i]) return false;
                continue;
            }
            // For faces at -1 and 1, origin -5 and direction 1, these are 4 and 6. They count in
            // multiples of ray.direction.
            float t1 = (mn[i] - o) / d, t2 = (mx[i] - o) / d;
            if (t1 > t2) std::swap(t1, t2);
            tmin = Mathf::Max(tmin, t1);
            tmax = Mathf::Min(tmax, t2);
            // Some axis is left before another is entered, so it misses; distance stays untouched.
            if (tmin > tmax) return false;
        }
        distance = tmin;
        return true;
    }
    friend bool operator==(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }
};

}  // namespace engine
