#pragma once
// Vector3Extensions: two small vector operations the game's placement code uses.

#include "engine/math/Vector3.h"

class Vector3Extensions {
public:
    // Component-wise product with (x, y, z).
    static engine::Vector3 Multiply(engine::Vector3 v, float x, float y, float z) {
        return {v.x * x, v.y * y, v.z * z};
    }
    // The vector on the ground plane: y dropped.
    static engine::Vector3 Flatten(engine::Vector3 v) { return {v.x, 0.0f, v.z}; }
};
