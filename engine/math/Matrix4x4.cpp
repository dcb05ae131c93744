/*
 * Builds, combines, inverts and applies 4x4 transforms. In an affine matrix columns 0 to 2 hold
 * the rotated and scaled axes and column 3 the translation; the factories fill those columns, and
 * lossyScale and rotation read them back. A default-constructed matrix is the identity, so each
 * builder starts from that or from zero(), depending on which entries it leaves untouched.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace engine {

Matrix4x4 Matrix4x4::zero() {
    Matrix4x4 r;
    for (auto& row : r.m)
        for (float& v : row) v = 0.0f;
    return r;
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 r;
    r.m[0][3] = t.x;
    r.m[1][3] = t.y;
    r.m[2][3] = t.z;
    return r;
}

// Expects a unit quaternion and does not normalize it; TRS does so before calling. For 90 degrees
// about z, z = w = 0.7071, so m[0][0] is 0 and m[1][0] is 1: the x axis lands on y.
Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    Matrix4x4 r;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.m[0][0] = 1 - 2 * (yy + zz), r.m[0][1] = 2 * (xy - wz), r.m[0][2] = 2 * (xz + wy);
    r.m[1][0] = 2 * (xy + wz), r.m[1][1] = 1 - 2 * (xx + zz), r.m[1][2] = 2 * (yz - wx);
    r.m[2][0] = 2 * (xz - wy), r.m[2][1] = 2 * (yz + wx), r.m[2][2] = 1 - 2 * (xx + yy);
    return r;
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 r;
    r.m[0][0] = s.x;
    r.m[1][1] = s.y;
    r.m[2][2] = s.z;
    return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    Matrix4x4 r = Rotate(rotation.normalized());
    // Scaling the columns equals multiplying by a scale matrix on the right, so the result is
    // Translate * Rotate * Scale without two full products. Points are scaled first, along their
    // own axes, and column 3 stays unscaled.
    for (int row = 0; row < 3; ++row) {
        r.m[row][0] *= scale.x;
        r.m[row][1] *= scale.y;
        r.m[row][2] *= scale.z;
    }
    r.m[0][3] = position.x;
    r.m[1][3] = position.y;
    r.m[2][3] = position.z;
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
    // Starting from zero matters: m[3][3] must be 0 so that w comes from z alone.
    Matrix4x4 r = zero();
    // The cotangent of half the vertical field of view; 90 degrees gives 1.
    float f = 1.0f / std::tan(fovDegrees * Mathf::Deg2Rad * 0.5f);
    r.m[0][0] = f / aspect;
    r.m[1][1] = f;
    // With zNear 1 and zFar 3 these two entries are -2 and -3: z = -1 gives -1 / 1 = -1 and z = -3
    // gives 3 / 3 = 1. The two planes must differ.
    r.m[2][2] = (zFar + zNear) / (zNear - zFar);
    r.m[2][3] = 2.0f * zFar * zNear / (zNear - zFar);
    // Makes w equal to -z, so points in front of the camera have negative z and the later divide
    // shrinks distant ones.
    r.m[3][2] = -1.0f;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    // The identity's bottom row stays, so w remains 1 and no perspective divide is needed. Each
    // axis is scaled and shifted onto -1..1: with left 0 and right 10, x = 10 gives 2 - 1 = 1.
    // Opposite bounds must differ.
    Matrix4x4 r;
    r.m[0][0] = 2.0f / (right - left);
    r.m[1][1] = 2.0f / (top - bottom);
    r.m[2][2] = -2.0f / (zFar - zNear);
    r.m[0][3] = -(right + left) / (right - left);
    r.m[1][3] = -(top + bottom) / (top - bottom);
    r.m[2][3] = -(zFar + zNear) / (zFar - zNear);
    return r;
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
    return r;
}

float Matrix4x4::determinant() const {
    // The rows are read as one run of 16 floats, a[4 * row + column]. The s terms are 2x2
    // determinants of rows 0 and 1, the c terms of rows 2 and 3, and each product pairs
    // complementary columns: s0 uses columns 0 and 1, c5 columns 2 and 3.
    const float* a = &m[0][0];
    float s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
    float s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
    float c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11], c3 = a[9] * a[14] - a[13] * a[10];
    float c2 = a[8] * a[15] - a[12] * a[11], c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

Matrix4x4 Matrix4x4::inverse() const {
    // Cofactor expansion by 2x2 sub-determinants of the row pairs (0,1) and (2,3).
    const float* a = &m[0][0];
    float s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2], s2 = a[0] * a[7] - a[4] * a[3];
    float s3 = a[1] * a[6] - a[5] * a[2], s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
    float c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11], c3 = a[9] * a[14] - a[13] * a[10];
    float c2 = a[8] * a[15] - a[12] * a[11], c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // The limit is absolute, not relative to the entries: a uniform scale of 1e-11 has determinant
    // 1e-33 and counts as singular. Callers can recognise failure by the all-zero result.
    if (std::fabs(det) < 1e-30f) return zero();
    float inv = 1.0f / det;
    Matrix4x4 r;
    float* b = &r.m[0][0];
    // Each entry is a cofactor from the transposed position, divided by the determinant. Result
    // columns 0 and 1 use the c terms, columns 2 and 3 the s terms.
    b[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv;
    b[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv;
    b[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv;
    b[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv;
    b[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv;
    b[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv;
    b[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv;
    b[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv;
    b[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv;
    b[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv;
    b[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv;
    b[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv;
    b[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv;
    b[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv;
    b[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv;
    b[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv;
    return r;
}

Vector3 Matrix4x4::lossyScale() const {
    // Rotation preserves length, so the length of each column is the scale of that axis; row
    // lengths would mix the axes.
    return {Vector3(m[0][0], m[1][0], m[2][0]).magnitude(), Vector3(m[0][1], m[1][1], m[2][1]).magnitude(),
            Vector3(m[0][2], m[1][2], m[2][2]).magnitude()};
}

Quaternion Matrix4x4::rotation() const {
    // Only the forward and up columns are read. LookRotation normalizes them and rebuilds the
    // right axis, so scale drops out; a zero forward column gives the identity.
    Vector3 f(m[0][2], m[1][2], m[2][2]);
    Vector3 u(m[0][1], m[1][1], m[2][1]);
    return Quaternion::LookRotation(f, u);
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 r = *this * Vector4(p, 1.0f);
    // With w near zero the divide would blow up, so the undivided coordinates are returned.
    if (std::fabs(r.w) < 1e-30f) return {r.x, r.y, r.z};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    // The bottom row is ignored, so this matches MultiplyPoint only where that row is 0, 0, 0, 1.
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    // Scale still applies, so a unit direction may come back with another length.
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    // The loop accumulates into r, so it must start at zero; a default identity would add 1 to
    // each diagonal entry. The product applies b first, then a.
    Matrix4x4 r = Matrix4x4::zero();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

Vector4 operator*(const Matrix4x4& a, Vector4 v) {
    return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z + a.m[0][3] * v.w,
            a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z + a.m[1][3] * v.w,
            a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z + a.m[2][3] * v.w,
            a.m[3][0] * v.x + a.m[3][1] * v.y + a.m[3][2] * v.z + a.m[3][3] * v.w};
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    // The tolerance is absolute for each entry. For entries of 128 and above neighbouring floats
    // are already further apart than 1e-5, so those must match exactly.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(a.m[i][j] - b.m[i][j]) > 1e-5f) return false;
    return true;
}

}  // namespace engine
