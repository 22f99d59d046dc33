/*
 * Turns the headset's per-eye data, with the camera's pitch and position, into row-vector
 * matrices. Both WorldFromEye forms list their factors in the order they act on a point and let
 * Chain multiply them; ViewFromWorld inverts the result. The projection comes separately, from the
 * field-of-view tangents. No state is kept between calls.
 */
#include "scene/EyeView.h"

#include <initializer_list>
#include <iterator>

#include "scene/SceneScript.h"

namespace scene {
namespace {

// Factors listed left to right; applied from the rightmost, each multiplied
// onto the left of the running product.
geometry::Matrix4 Chain(std::initializer_list<geometry::Matrix4> factors) {
  // For factors A, B, C this forms C, then B x C, then A x (B x C). Float products are not
  // associative, so another grouping could change the last bits.
  geometry::Matrix4 running = geometry::Identity();
  for (auto it = std::rbegin(factors); it != std::rend(factors); ++it) running = Multiply(*it, running);
  return running;
}

}  // namespace

geometry::Matrix4 WorldFromEye(const headset::EyePose& pose, float pitch, const geometry::Vector3& camera) {
  const float* q = pose.orientation;
  const float* p = pose.position;
  // A position of (0.03, 1.6, 0.1) becomes a translation of (-0.03, 1.6, -0.1). It follows the
  // pitch in the chain, so the pitch does not swing the offset.
  return Chain({geometry::RotationQuaternion(q[0], q[1], q[2], q[3]), geometry::RotationY(kPi),
                geometry::RotationX(pitch), geometry::Translation(-p[0], p[1], -p[2]), Translation(camera)});
}

geometry::Matrix4 WorldFromEye(const geometry::Matrix4& eyeToHead, const geometry::Matrix4& head, float pitch,
                               const geometry::Vector3& camera) {
  geometry::Matrix4 turnedEye = eyeToHead;
  // In row-vector form the offset is the fourth row; the eye's rotation part stays as given.
  turnedEye.m[3][0] = -turnedEye.m[3][0];
  turnedEye.m[3][2] = -turnedEye.m[3][2];
  return Chain({head, geometry::RotationY(kPi), geometry::RotationX(pitch), turnedEye, Translation(camera)});
}

geometry::Matrix4 ViewFromWorld(const geometry::Matrix4& worldFromEye) {
  geometry::Matrix4 view = geometry::Identity();
  Inverse(worldFromEye, &view);
  return view;
}

geometry::Matrix4 ProjectionFromFov(const headset::EyeFov& fov, float nearPlane, float farPlane) {
  // Column-vector terms first: x_ndc = sx * (x / -z) + ox maps -leftTan..rightTan
  // onto -1..1, likewise for y; depth = (a z + b) / -z is 0 at -near, 1 at -far.
  const float sx = 2.0f / (fov.leftTan + fov.rightTan);
  // With leftTan 1 and rightTan 0.5, sx is 1.333 and ox is 0.333: the left edge gives -1.333 +
  // 0.333 = -1, the right edge 0.667 + 0.333 = 1.
  const float ox = (fov.leftTan - fov.rightTan) / (fov.leftTan + fov.rightTan);
  const float sy = 2.0f / (fov.upTan + fov.downTan);
  const float oy = (fov.downTan - fov.upTan) / (fov.upTan + fov.downTan);
  const float a = farPlane / (nearPlane - farPlane);
  // For planes 1 and 3000 both a and b are about -1.000333: z = -1 gives 0, and z = -3000 gives
  // 3000 / 3000 = 1.
  const float b = farPlane * nearPlane / (nearPlane - farPlane);
  geometry::Matrix4 columnForm;
  columnForm.m[0][0] = sx;
  // Negated because this term is multiplied by z and then divided by w = -z, which brings it out
  // as +ox.
  columnForm.m[0][2] = -ox;
  columnForm.m[1][1] = sy;
  columnForm.m[1][2] = -oy;
  columnForm.m[2][2] = a;
  columnForm.m[2][3] = b;
  columnForm.m[3][2] = -1.0f;
  return Transpose(columnForm);
}

geometry::Matrix4 BackdropWorld() {
  return Multiply(geometry::Scaling(2000.0f, 1500.0f, 1.0f), geometry::Translation(0.0f, 500.0f, 1500.0f));
}

geometry::Matrix4 SphereWorld(float sphereYaw) {
  // The yaw comes before the translation, so the sphere turns about its own centre, which stays at
  // (0, 64, 200).
  return Multiply(geometry::RotationY(sphereYaw), geometry::Translation(0.0f, 64.0f, 200.0f));
}

}  // namespace scene
