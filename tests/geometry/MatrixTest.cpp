/*
 * Checks the matrix helpers by what they do to points, directions and other matrices. Vectors act
 * as rows on the left of a matrix, so a translation sits in row 3 and the left factor of a product
 * applies first. The plain rotations, tested on the axes, then serve as the yardstick for the
 * quaternion form, and the identity as the yardstick for the inverse.
 */
#include "geometry/Matrix.h"

#include <cmath>

#include <gtest/gtest.h>

namespace geometry {
namespace {

void ExpectNear(const Vector3& v, float x, float y, float z, float eps = 1e-5f) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

TEST(Matrix, RotationsTurnTheAxesTheDocumentedWay) {
  const float quarter = 1.5707964f;
  ExpectNear(TransformDirection({0, 1, 0}, RotationX(quarter)), 0, 0, 1);
  ExpectNear(TransformDirection({0, 0, 1}, RotationY(quarter)), 1, 0, 0);
  ExpectNear(TransformPoint({1, 2, 3}, Translation(10, 20, 30)), 11, 22, 33);
  ExpectNear(TransformPoint({1, 2, 3}, Scaling(2, 3, 4)), 2, 6, 12);
}

TEST(Matrix, FirstFactorOfAProductAppliesFirst) {
  // Translate, then turn: the offset itself is turned.
  const Matrix4 m = Multiply(Translation(0, 0, 1), RotationY(1.5707964f));
  // In the other order the turn would leave the origin in place and the result would be (0, 0, 1).
  ExpectNear(TransformPoint({0, 0, 0}, m), 1, 0, 0);
}

TEST(Matrix, QuaternionAboutAnAxisMatchesThePlainRotation) {
  const float a = 0.7f;
  // The arguments are x, y, z, w: the unit axis times the sine of half the angle, then the cosine
  // of that half.
  const Matrix4 q = RotationQuaternion(0, std::sin(a / 2), 0, std::cos(a / 2));
  const Matrix4 y = RotationY(a);
  const Matrix4 qx = RotationQuaternion(std::sin(a / 2), 0, 0, std::cos(a / 2));
  const Matrix4 x = RotationX(a);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(q.m[i][j], y.m[i][j], 1e-6f) << i << "," << j;
      EXPECT_NEAR(qx.m[i][j], x.m[i][j], 1e-6f) << i << "," << j;
    }
}

TEST(Matrix, InverseUndoesAGeneralTransform) {
  // The quaternion is of unit length, 0.01 + 0.25 + 0.09 + 0.65 = 1, so the turn brings in no
  // scale of its own.
  Matrix4 a =
      Multiply(Multiply(RotationQuaternion(0.1f, 0.5f, -0.3f, 0.806226f), Scaling(2, 0.5f, 3)), Translation(4, -5, 6));
  a.m[0][3] = 0.25f;  // not affine either
  Matrix4 inv;
  ASSERT_TRUE(Inverse(a, &inv));
  const Matrix4 p = Multiply(a, inv);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(p.m[i][j], i == j ? 1.0f : 0.0f, 1e-5f) << i << "," << j;
}

TEST(Matrix, SingularMatrixHasNoInverseAndLeavesTheOutputAlone) {
  Matrix4 out = Translation(1, 2, 3);
  // A zero scale on y flattens space, so the determinant is 0.
  EXPECT_FALSE(Inverse(Scaling(1, 0, 1), &out));
  EXPECT_EQ(out.m[3][2], 3.0f);
}

TEST(Matrix, NormalizeGivesUnitLengthAndKeepsZero) {
  ExpectNear(Normalize({3, 0, 4}), 0.6f, 0, 0.8f);
  // Dividing by the zero length would give NaN, which these exact comparisons would catch.
  const Vector3 zero = Normalize({0, 0, 0});
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
}

}  // namespace
}  // namespace geometry
