/*
 * Checks the vertex list that BuildBlockSphere makes: six faces of two triangles per block, so 36
 * vertices a block, laid out band after band. The tests walk that list by position in threes,
 * sixes or whole bands, so they depend on this order as well as on the geometry. Block radii draw
 * on the thread's random source, the one platform::Srand seeds. Tests that compare draws or two
 * builds therefore seed it first, while the others hold whatever the draws are.
 */
#include "geometry/BlockSphere.h"

#include <cmath>

#include <gtest/gtest.h>

#include "platform/Random.h"

namespace geometry {
namespace {

float Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(BlockSphere, SceneSizeHas2048BlocksAndDrawsOncePerBlock) {
  platform::Srand(5);
  // Leaves the generator where 2048 single draws would, so the next value shows whether the build
  // below took the same number.
  for (int i = 0; i < 2048; ++i) platform::Rand();
  const int afterBlocks = platform::Rand();

  platform::Srand(5);
  const std::vector<SphereVertex> vs = BuildBlockSphere({}, platform::ThreadRandom());
  // 2048 blocks of 36 vertices make 73728.
  EXPECT_EQ(vs.size(), 73728u);
  EXPECT_EQ(platform::Rand(), afterBlocks);
  for (const SphereVertex& v : vs) {
    const float r = Length(v.position);
    // The lowest radius is 128 less the full jitter of 32 and the thickness of 3, which is 93.
    EXPECT_GE(r, 128.0f - 32.0f - 3.0f - 1e-3f);
    EXPECT_LE(r, 128.0f + 1e-3f);
    EXPECT_NEAR(Length(v.normal), 1.0f, 1e-5f);
    EXPECT_GT(Dot(v.normal, v.position), 0.0f);  // radial, also on the sides
  }
}

TEST(BlockSphere, NoJitterGivesAPlainShellOfTheThickness) {
  BlockSphereDesc desc;
  desc.bands = 8;
  desc.jitter = 0.0f;
  const std::vector<SphereVertex> vs = BuildBlockSphere(desc, platform::ThreadRandom());
  // Eight bands of 16 blocks, at 36 vertices each, give 8 * 16 * 36 = 4608.
  ASSERT_EQ(vs.size(), 8u * 8u * 72u);
  for (size_t k = 0; k < vs.size(); ++k) {
    const float r = Length(vs[k].position);
    EXPECT_TRUE(std::fabs(r - 128.0f) < 1e-3f || std::fabs(r - 125.0f) < 1e-3f) << k << " " << r;
  }
}

TEST(BlockSphere, PoleTrianglesHaveZeroArea) {
  BlockSphereDesc desc;
  desc.bands = 4;
  const std::vector<SphereVertex> vs = BuildBlockSphere(desc, platform::ThreadRandom());
  const size_t bandVertices = static_cast<size_t>(2 * desc.bands) * 36;
  // With four bands a band holds 8 * 36 = 288 vertices, so the last one starts at 864.
  const size_t lastBand = (desc.bands - 1) * bandVertices;
  auto onAxis = [](const Vector3& p) { return std::fabs(p.x) < 1e-4f && std::fabs(p.z) < 1e-4f; };
  int degenerate = 0;
  for (size_t t = 0; t < vs.size(); t += 3) {
    const Vector3 a = vs[t].position, b = vs[t + 1].position, c = vs[t + 2].position;
    const Vector3 u{b.x - a.x, b.y - a.y, b.z - a.z}, w{c.x - a.x, c.y - a.y, c.z - a.z};
    // The cross product's length is twice the triangle's area, which serves for telling zero from
    // non-zero.
    const float area = Length({u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x});
    const int axisPoints = onAxis(a) + onAxis(b) + onAxis(c);
    // Points on the axis only occur at the poles, in the first and last band.
    if (axisPoints > 0) {
      EXPECT_TRUE(t < bandVertices || t >= lastBand) << t;
    }
    auto same = [](const Vector3& p, const Vector3& q) { return Length({p.x - q.x, p.y - q.y, p.z - q.z}) < 1e-4f; };
    if (axisPoints == 3 || same(a, b) || same(b, c) || same(a, c)) {
      // Two corners at the same radius on the pole meet, or the triangle lies
      // along the axis: it covers nothing.
      EXPECT_LT(area, 1e-2f) << t;
      ++degenerate;
    } else {
      EXPECT_GT(area, 1e-2f) << t;
    }
  }
  // Without this the test would also pass if no triangle collapsed at the poles.
  EXPECT_GT(degenerate, 0);
}

TEST(BlockSphere, FacesCarryZeroToOneTextureCoordinates) {
  BlockSphereDesc desc;
  desc.bands = 2;
  const std::vector<SphereVertex> vs = BuildBlockSphere(desc, platform::ThreadRandom());
  // Each face (two triangles) covers the unit square's four corners.
  for (size_t f = 0; f < vs.size(); f += 6) {
    int corners = 0;
    for (float u : {0.0f, 1.0f})
      for (float v : {0.0f, 1.0f})
        for (size_t k = f; k < f + 6; ++k)
          if (vs[k].texCoord[0] == u && vs[k].texCoord[1] == v) {
            ++corners;
            // The two triangles share corners, so each corner counts once however many vertices
            // carry it.
            break;
          }
    EXPECT_EQ(corners, 4) << f;
  }
}

TEST(BlockSphere, SinglePrecisionDiffersOnlyInTheLastBits) {
  BlockSphereDesc desc;
  desc.precision = SpherePrecision::Double;
  platform::Srand(9);
  const std::vector<SphereVertex> wide = BuildBlockSphere(desc, platform::ThreadRandom());
  desc.precision = SpherePrecision::Single;
  // The same seed repeats the same jitter; otherwise radii could differ by far more than rounding.
  platform::Srand(9);
  const std::vector<SphereVertex> narrow = BuildBlockSphere(desc, platform::ThreadRandom());
  ASSERT_EQ(wide.size(), narrow.size());
  size_t differing = 0;
  for (size_t k = 0; k < wide.size(); ++k) {
    const Vector3 a = wide[k].position, b = narrow[k].position;
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
    differing += (a.x != b.x || a.y != b.y || a.z != b.z) ? 1 : 0;
  }
  // At least one position must differ, or both settings could be running the same arithmetic.
  EXPECT_GT(differing, 0u);
}

TEST(BlockSphere, LongitudeZeroLiesTowardsPlusZAndLatitudeZeroAtTheTop) {
  for (SpherePrecision p : {SpherePrecision::Double, SpherePrecision::Single}) {
    const SphereVertex top = SpherePoint(0.0f, 0.0f, 10.0f, 0, 0, p);
    EXPECT_NEAR(top.position.y, 10.0f, 1e-5f);
    // Latitude runs from 0 at the top to 1 at the bottom, so 0.5 is the equator; longitude 0.25 is
    // a quarter turn, to +X.
    const SphereVertex front = SpherePoint(0.0f, 0.5f, 10.0f, 0, 0, p);
    EXPECT_NEAR(front.position.z, 10.0f, 1e-5f);
    const SphereVertex side = SpherePoint(0.25f, 0.5f, 10.0f, 0, 0, p);
    EXPECT_NEAR(side.position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(SpherePoint(0.0f, 1.0f, 10.0f, 0, 0, p).position.y, -10.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace geometry
