// 4 x 4 single-precision matrices in row-vector form: a point is a row vector
// multiplied from the left, the translation sits in the fourth row, and in
// Multiply(a, b) the factor a applies first. Shaders take these matrices
// unchanged (mul(M, v) in HLSL reads them the same way), so nothing is ever
// transposed on upload.
#pragma once

namespace geometry {

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct Matrix4 {
  float m[4][4] = {};

  const float* Data() const { return &m[0][0]; }  // 16 floats, row by row
};

Matrix4 Identity();
Matrix4 Translation(float x, float y, float z);
inline Matrix4 Translation(const Vector3& v) { return Translation(v.x, v.y, v.z); }
Matrix4 Scaling(float x, float y, float z);
// Turns about the X axis; with the row-vector convention +a takes +Y towards +Z.
Matrix4 RotationX(float a);
// Turns about the Y axis; +a takes +Z towards +X.
Matrix4 RotationY(float a);
// Rotation of a unit quaternion (x, y, z, w).
Matrix4 RotationQuaternion(float x, float y, float z, float w);
Matrix4 Multiply(const Matrix4& a, const Matrix4& b);
Matrix4 Transpose(const Matrix4& a);
// General inverse by cofactors. A singular matrix has none: false, and *out is
// left as it was so the caller's fallback stays in place.
bool Inverse(const Matrix4& a, Matrix4* out);

// Row vector (p, 1) times a, divided by the resulting w.
Vector3 TransformPoint(const Vector3& p, const Matrix4& a);
// Row vector (v, 0) times a: directions ignore the translation row.
Vector3 TransformDirection(const Vector3& v, const Matrix4& a);

// Unit vector along v. The zero vector has no direction and stays zero.
Vector3 Normalize(const Vector3& v);
float Dot(const Vector3& a, const Vector3& b);

}  // namespace geometry
