// What an eye is given by the headset runtime, and how the frame code turns it
// together with the camera rig into the eye's world-from-eye, view and
// projection matrices. Pure arithmetic, single precision, row-vector form.
#pragma once

#include "geometry/Matrix.h"
#include "headset/EyePose.h"

namespace scene {

constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 3000.0f;

// The tracked offset of an eye or head is turned by the rig's half turn about
// Y (x and z change sign) but not pitched with it, and its height is kept: the
// rig looks along +Z, so the viewer's right in tracking space (+X) is -X in the
// world, and an unturned offset would put each eye on the other's side.
//
// Pose-and-field-of-view runtimes: R(q) x Ry(pi) x Rx(pitch) x T(turned p) x
// T(camera).
geometry::Matrix4 WorldFromEye(const headset::EyePose& pose, float pitch, const geometry::Vector3& camera);
// Eye-and-head-matrix runtimes: H x Ry(pi) x Rx(pitch) x E' x T(camera), E' being
// E with its offset turned. The head pose comes first and is turned by the rig.
geometry::Matrix4 WorldFromEye(const geometry::Matrix4& eyeToHead, const geometry::Matrix4& head, float pitch,
                               const geometry::Vector3& camera);

// The inverse of world-from-eye. A singular input (a broken pose) gives the
// identity rather than garbage.
geometry::Matrix4 ViewFromWorld(const geometry::Matrix4& worldFromEye);

// Right-handed projection looking down -Z with depth 0 at the near plane and 1
// at the far plane, already in row-vector form.
geometry::Matrix4 ProjectionFromFov(const headset::EyeFov& fov, float nearPlane, float farPlane);

struct EyeMatrices {
  geometry::Matrix4 view;
  geometry::Matrix4 projection;
};

// Fixed placements of the scene: the backdrop wall (the +-1 quad at depth 0.5
// becomes a wall 4000 x 3000 centred at (0, 500, 1500.5)) and the sphere.
geometry::Matrix4 BackdropWorld();
geometry::Matrix4 SphereWorld(float sphereYaw);

}  // namespace scene
