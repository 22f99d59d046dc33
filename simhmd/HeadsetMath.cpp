#include "simhmd/HeadsetMath.h"

#include <cmath>

namespace simhmd {

Quat QuatFromYawPitch(float yaw, float pitch) {
  Quat qy{0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)};
  Quat qx{std::sin(pitch * 0.5f), 0.0f, 0.0f, std::cos(pitch * 0.5f)};
  return Multiply(qy, qx);
}

Quat Multiply(const Quat& a, const Quat& b) {
  return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
              a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vec3 Rotate(const Quat& q, const Vec3& v) {
  // v' = v + 2w (u x v) + 2 u x (u x v), u the vector part.
  Vec3 u{q.x, q.y, q.z};
  Vec3 t{2.0f * (u.y * v.z - u.z * v.y), 2.0f * (u.z * v.x - u.x * v.z), 2.0f * (u.x * v.y - u.y * v.x)};
  return Vec3{v.x + q.w * t.x + (u.y * t.z - u.z * t.y), v.y + q.w * t.y + (u.z * t.x - u.x * t.z),
              v.z + q.w * t.z + (u.x * t.y - u.y * t.x)};
}

Pose Compose(const Pose& base, const Pose& offset) {
  Vec3 moved = Rotate(base.orientation, offset.position);
  Pose out;
  out.orientation = Multiply(base.orientation, offset.orientation);
  out.position = Vec3{base.position.x + moved.x, base.position.y + moved.y, base.position.z + moved.z};
  return out;
}

Pose Inverse(const Pose& pose) {
  Pose out;
  out.orientation = Quat{-pose.orientation.x, -pose.orientation.y, -pose.orientation.z, pose.orientation.w};
  Vec3 back = Rotate(out.orientation, pose.position);
  out.position = Vec3{-back.x, -back.y, -back.z};
  return out;
}

void ProjectionColumnMajorRows(const FovTangents& fov, float nearPlane, float farPlane, float m[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = 0.0f;
  // x / -z runs from -left to +right across the image, y / -z from -down to
  // +up; both map onto -1 .. 1.
  float width = fov.left + fov.right;
  float height = fov.up + fov.down;
  m[0][0] = 2.0f / width;
  m[0][2] = (fov.right - fov.left) / width;
  m[1][1] = 2.0f / height;
  m[1][2] = (fov.up - fov.down) / height;
  // z_ndc = (a z + b) / -z: 0 at z = -near, 1 at z = -far.
  m[2][2] = farPlane / (nearPlane - farPlane);
  m[2][3] = farPlane * nearPlane / (nearPlane - farPlane);
  m[3][2] = -1.0f;
}

void PoseToRows3x4(const Pose& pose, float m[3][4]) {
  Vec3 axes[3] = {Rotate(pose.orientation, Vec3{1, 0, 0}), Rotate(pose.orientation, Vec3{0, 1, 0}),
                  Rotate(pose.orientation, Vec3{0, 0, 1})};
  // Column c of the rotation is where axis c goes.
  for (int c = 0; c < 3; ++c) {
    m[0][c] = axes[c].x;
    m[1][c] = axes[c].y;
    m[2][c] = axes[c].z;
  }
  m[0][3] = pose.position.x;
  m[1][3] = pose.position.y;
  m[2][3] = pose.position.z;
}

}  // namespace simhmd
