#pragma once
// Conversions between the engine's math types and Bullet's. Both use the same component
// conventions (x, y, z, and x, y, z, w for quaternions), so the values carry over unchanged.

#include <btBulletDynamicsCommon.h>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

inline btVector3 ToBt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBt(Vector3 position, Quaternion rotation) {
    return btTransform(ToBt(rotation).normalized(), ToBt(position));
}
inline Vector3 ToVector3(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
inline Quaternion ToQuaternion(const btQuaternion& q) {
    Quaternion result;
    result.x = q.x();
    result.y = q.y();
    result.z = q.z();
    result.w = q.w();
    return result;
}

}  // namespace engine
