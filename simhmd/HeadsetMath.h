// Plain pose and projection arithmetic of the simulated headset, shared by
// both API layers so they describe the same display and the same head.
#pragma once

namespace simhmd {

struct Quat {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Pose {
  Quat orientation;
  Vec3 position;
};

// Tangents of the four half-angles, all positive for a field containing the
// view axis.
struct FovTangents {
  float up = 1.0f, down = 1.0f, left = 1.0f, right = 1.0f;
};

// Turn of `yaw` about +Y followed by `pitch` about +X (radians, right-handed:
// positive yaw turns -Z towards -X, positive pitch raises the view).
Quat QuatFromYawPitch(float yaw, float pitch);
Quat Multiply(const Quat& a, const Quat& b);  // a after b
Vec3 Rotate(const Quat& q, const Vec3& v);
// `offset` expressed in the frame of `base`, added to it: the pose of a part
// (an eye) mounted on a moving body (the head).
Pose Compose(const Pose& base, const Pose& offset);
// The pose that undoes `pose`: Compose(Inverse(p), p) is the identity.
Pose Inverse(const Pose& pose);

// Right-handed projection looking down -Z, depth 0 at `nearPlane` and 1 at
// `farPlane`, for column vectors: clip = m * (x, y, z, 1).
void ProjectionColumnMajorRows(const FovTangents& fov, float nearPlane, float farPlane, float m[4][4]);

// Rotation and translation of a pose as the 3 x 4 rows of a column-vector
// transform.
void PoseToRows3x4(const Pose& pose, float m[3][4]);

}  // namespace simhmd
