#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/Frustum.h"
#include "platform/Random.h"

namespace geometry {
namespace {

// Looking down -Z in row-vector form: x / -z from -left to right, y / -z
// from -down to up, depth 0 at the near plane and 1 at the far plane.
Matrix4 Projection(float left, float right, float down, float up, float nearPlane, float farPlane) {
  Matrix4 m;
  m.m[0][0] = 2.0f / (left + right);
  m.m[2][0] = (right - left) / (left + right);
  m.m[1][1] = 2.0f / (up + down);
  m.m[2][1] = (up - down) / (up + down);
  m.m[2][2] = -farPlane / (farPlane - nearPlane);
  m.m[3][2] = -farPlane * nearPlane / (farPlane - nearPlane);
  m.m[2][3] = -1.0f;
  return m;
}

// A camera at the origin: at distance d the view reaches x = -d .. d and
// y = -0.5 d .. 0.5 d, from z = -1 to z = -100.
Frustum CameraFrustum() { return FrustumFromViewProjection(Projection(1.0f, 1.0f, 0.5f, 0.5f, 1.0f, 100.0f)); }

struct SphereCase {
  const char* where;
  Vector3 centre;
  double radius;
  bool outside;
};

// For each plane: wholly outside, straddling it, and just inside it; then
// one beyond by less than the margin.
const SphereCase kCases[] = {
    {"left, outside", {-30.0f, 0.0f, -10.0f}, 2.0, true},
    {"left, straddling", {-11.0f, 0.0f, -10.0f}, 2.0, false},
    {"left, inside", {-8.0f, 0.0f, -10.0f}, 2.0, false},
    {"right, outside", {30.0f, 0.0f, -10.0f}, 2.0, true},
    {"right, straddling", {11.0f, 0.0f, -10.0f}, 2.0, false},
    {"right, inside", {8.0f, 0.0f, -10.0f}, 2.0, false},
    {"bottom, outside", {0.0f, -15.0f, -10.0f}, 2.0, true},
    {"bottom, straddling", {0.0f, -6.0f, -10.0f}, 2.0, false},
    {"bottom, inside", {0.0f, -3.0f, -10.0f}, 2.0, false},
    {"top, outside", {0.0f, 15.0f, -10.0f}, 2.0, true},
    {"top, straddling", {0.0f, 6.0f, -10.0f}, 2.0, false},
    {"top, inside", {0.0f, 3.0f, -10.0f}, 2.0, false},
    {"near, behind the camera", {0.0f, 0.0f, 5.0f}, 2.0, true},
    {"near, straddling", {0.0f, 0.0f, -0.5f}, 2.0, false},
    {"near, just in front", {0.0f, 0.0f, -3.5f}, 2.0, false},
    {"far, beyond", {0.0f, 0.0f, -105.0f}, 2.0, true},
    {"far, straddling", {0.0f, 0.0f, -101.0f}, 2.0, false},
    {"far, just before", {0.0f, 0.0f, -97.0f}, 2.0, false},
    {"far, beyond by less than the margin", {0.0f, 0.0f, -102.5f}, 2.0, false},
    {"right, beyond by less than the margin", {12.0f, 0.0f, -10.0f}, 1.0, false},
    {"a point sphere in the middle", {0.0f, 0.0f, -50.0f}, 0.0, false},
    {"a sphere holding the whole view", {0.0f, 0.0f, -50.0f}, 500.0, false},
};

TEST(Frustum, SpheresAgainstEachPlane) {
  const Frustum f = CameraFrustum();
  for (const SphereCase& c : kCases) EXPECT_EQ(SphereOutside(f, c.centre, c.radius, 1.0), c.outside) << c.where;
}

TEST(Frustum, PlanesAreUnitDistances) {
  // Left plane through the origin with normal (1, 0, -1) / sqrt 2 (x >= z):
  // the point (0, 0, -10) lies 10 / sqrt 2 inside it.
  const Frustum f = CameraFrustum();
  EXPECT_NEAR(f.planes[0].Distance(0, 0, -10), 10.0 / std::sqrt(2.0), 1e-5);
  EXPECT_NEAR(f.planes[4].Distance(0, 0, -10), 9.0, 1e-4);   // near, at z = -1
  EXPECT_NEAR(f.planes[5].Distance(0, 0, -10), 90.0, 1e-3);  // far, at z = -100
}

// A turned and moved eye: whatever the test calls outside has no point of
// its sphere inside the clip volume, and spheres about points seen are kept.
TEST(Frustum, WhatIsCalledOutsideProjectsOutsideTheClipVolume) {
  Matrix4 view;
  ASSERT_TRUE(Inverse(Multiply(Multiply(RotationX(-0.4f), RotationY(2.2f)), Translation(30, 12, -7)), &view));
  const Matrix4 viewProjection = Multiply(view, Projection(1.2f, 0.8f, 1.1f, 0.9f, 1.0f, 300.0f));
  const Frustum f = FrustumFromViewProjection(viewProjection);
  auto inClip = [&](double x, double y, double z) {
    const Matrix4& m = viewProjection;
    double c[4];
    for (int j = 0; j < 4; ++j) c[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
    return std::fabs(c[0]) <= c[3] && std::fabs(c[1]) <= c[3] && c[2] >= 0 && c[2] <= c[3];
  };
  platform::Srand(7);
  auto uniform = [](double lo, double hi) { return lo + (hi - lo) * platform::Rand() / 32767.0; };
  int outside = 0, kept = 0;
  for (int n = 0; n < 3000; ++n) {
    const Vector3 c{float(uniform(-300, 300)), float(uniform(-300, 300)), float(uniform(-300, 300))};
    const double r = uniform(0.5, 20);
    if (SphereOutside(f, c, r, 0.0)) {
      ++outside;
      for (int s = 0; s < 200; ++s) {
        // Points on and in the sphere.
        const double u = uniform(-1, 1), a = uniform(0, 6.2832), k = uniform(0, 1);
        const double ring = std::sqrt(1 - u * u);
        ASSERT_FALSE(inClip(c.x + k * r * ring * std::cos(a), c.y + k * r * ring * std::sin(a), c.z + k * r * u))
            << "sphere " << n;
      }
    } else if (inClip(c.x, c.y, c.z)) {
      ++kept;
    }
    if (inClip(c.x, c.y, c.z)) {
      EXPECT_FALSE(SphereOutside(f, c, r, 0.0)) << "sphere " << n;
    }
  }
  EXPECT_GT(outside, 100);
  EXPECT_GT(kept, 10);
}

TEST(Frustum, ABrokenMatrixCullsNothing) {
  const Frustum f = FrustumFromViewProjection(Matrix4{});
  EXPECT_FALSE(SphereOutside(f, {1e6f, -1e6f, 3.0f}, 1.0, 1.0));
}

TEST(Frustum, EnclosingRadiusIsTheFarthestPointAtAnyStride) {
  const float points[] = {1, 2, 2, 99, -3, 0, 4, 99, 0, 0, 0, 99};
  EXPECT_DOUBLE_EQ(EnclosingRadius(points, 4, 3), 5.0);
  EXPECT_DOUBLE_EQ(EnclosingRadius(points, 4, 1), 3.0);
  EXPECT_DOUBLE_EQ(EnclosingRadius(points, 4, 0), 0.0);
}

}  // namespace
}  // namespace geometry
