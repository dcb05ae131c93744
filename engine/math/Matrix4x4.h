#pragma once
// Matrix4x4: a 4x4 float matrix for column vectors (p' = M * p), indexed (row, column).

#include "engine/math/Quaternion.h"
#include "engine/math/Vector4.h"

namespace engine {

struct Matrix4x4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Matrix4x4 identity() { return {}; }
    static Matrix4x4 zero();
    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Rotate(Quaternion q);
    static Matrix4x4 Scale(Vector3 s);
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    // Projection matrices in the usual clip-space convention (z in -1..1, camera looking down +z
    // of its own frame is converted by the camera's view matrix).
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);

    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }

    Vector4 GetColumn(int c) const { return {m[0][c], m[1][c], m[2][c], m[3][c]}; }
    Vector4 GetRow(int r) const { return {m[r][0], m[r][1], m[r][2], m[r][3]}; }
    void SetColumn(int c, Vector4 v) { m[0][c] = v.x, m[1][c] = v.y, m[2][c] = v.z, m[3][c] = v.w; }

    Matrix4x4 transpose() const;
    // The identity's zero when the matrix is singular.
    Matrix4x4 inverse() const;
    float determinant() const;
    // Rotation and scale of a TRS matrix (scale without sign: a mirrored matrix reads as positive).
    Quaternion rotation() const;
    Vector3 lossyScale() const;

    // Point with the perspective divide.
    Vector3 MultiplyPoint(Vector3 p) const;
    // Point of an affine matrix (no divide).
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    // Direction: no translation.
    Vector3 MultiplyVector(Vector3 v) const;

    friend Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
    friend Vector4 operator*(const Matrix4x4& a, Vector4 v);
    friend bool operator==(const Matrix4x4& a, const Matrix4x4& b);
};

}  // namespace engine
