#include "app/EyeView.h"

#include <gtest/gtest.h>

#include "app/SceneScript.h"

namespace vell {
namespace {

struct Clip {
  float x, y, depth;
};

Clip Project(const Vector3& world, const Matrix4& view, const Matrix4& projection) {
  const Vector3 p = TransformPoint(TransformPoint(world, view), projection);
  return {p.x, p.y, p.z};
}

// The two programs' eye data for a head at rest at the tracking origin.
struct RestingHead {
  const char* name;
  Matrix4 (*world)(const ScriptValues&);
};

Matrix4 PoseWorld(const ScriptValues& v) { return WorldFromEye(EyePose{}, v.pitch, v.camera); }
Matrix4 TransformWorld(const ScriptValues& v) {
  return WorldFromEye(Translation(0.0f, 1.85f, 0.0f), Identity(), v.pitch, v.camera);
}

class EyeViewAtRest : public ::testing::TestWithParam<RestingHead> {};

TEST_P(EyeViewAtRest, StartsLookingDownWithPlusZAtTheTop) {
  const ScriptValues v = EvaluateScript(0.0f);
  const Matrix4 world = GetParam().world(v);
  const Vector3 forward = TransformDirection({0, 0, -1}, world);
  const Vector3 up = TransformDirection({0, 1, 0}, world);
  EXPECT_NEAR(forward.y, -1.0f, 1e-6f);
  EXPECT_NEAR(up.z, 1.0f, 1e-6f);

  const Matrix4 view = ViewFromWorld(world);
  const Matrix4 projection = ProjectionFromFov(EyeFov{}, kNearPlane, kFarPlane);
  // Straight below the rig and a little towards +Z: centred, upper half.
  const Clip c = Project({0.0f, -20.0f, v.camera.z + 5.0f}, view, projection);
  EXPECT_NEAR(c.x, 0.0f, 1e-5f);
  EXPECT_GT(c.y, 0.1f);
  EXPECT_GT(c.depth, 0.0f);
  EXPECT_LT(c.depth, 1.0f);
}

TEST_P(EyeViewAtRest, LooksAlongPlusZTowardsTheSphereAtSixtySeconds) {
  const ScriptValues v = EvaluateScript(60.0f);
  const Matrix4 world = GetParam().world(v);
  const Vector3 forward = TransformDirection({0, 0, -1}, world);
  EXPECT_NEAR(forward.z, 1.0f, 1e-6f);
  const Matrix4 view = ViewFromWorld(world);
  const Matrix4 projection = ProjectionFromFov(EyeFov{}, kNearPlane, kFarPlane);
  const Vector3 sphereCentre = TransformPoint({0, 0, 0}, SphereWorld(v.sphereYaw));
  EXPECT_NEAR(sphereCentre.y, 64.0f, 1e-4f);
  EXPECT_NEAR(sphereCentre.z, 200.0f, 1e-4f);
  const Clip c = Project(sphereCentre, view, projection);
  EXPECT_NEAR(c.x, 0.0f, 1e-5f);
  EXPECT_GT(c.y, 0.0f);   // the sphere sits above the rig's height
  EXPECT_LT(c.y, 1.0f);
  EXPECT_GT(c.depth, 0.0f);
  EXPECT_LT(c.depth, 1.0f);
  // The backdrop wall's centre is in view behind it.
  const Clip wall = Project(TransformPoint({0, 0, 0.5f}, BackdropWorld()), view, projection);
  EXPECT_GT(wall.depth, c.depth);
  EXPECT_LT(wall.depth, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(BothRuntimes, EyeViewAtRest,
                         ::testing::Values(RestingHead{"PoseAndFov", PoseWorld},
                                           RestingHead{"EyeTransforms", TransformWorld}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EyeView, HeadMovementIsTurnedByTheRigOnlyForEyeTransformRuntimes) {
  const Vector3 camera{0, 10, 0};
  EyePose pose;
  pose.position[0] = 1.0f;
  const Vector3 posed = TransformPoint({0, 0, 0}, WorldFromEye(pose, 0.0f, camera));
  EXPECT_NEAR(posed.x, 1.0f, 1e-5f);   // added after the rig's half turn
  const Vector3 turned =
      TransformPoint({0, 0, 0}, WorldFromEye(Identity(), Translation(1.0f, 0, 0), 0.0f, camera));
  EXPECT_NEAR(turned.x, -1.0f, 1e-5f);   // the half turn about Y mirrors it
  EXPECT_NEAR(turned.y, 10.0f, 1e-5f);
}

TEST(EyeView, ProjectionMapsTheFieldOfViewAndTheDepthRange) {
  const EyeFov fov{1.2f, 0.8f, 0.9f, 1.1f};   // up, down, left, right
  const Matrix4 p = ProjectionFromFov(fov, 1.0f, 3000.0f);
  const Matrix4 eye = Identity();
  // Each point sits on one edge of the field of view or on one depth plane.
  enum Axis { kX, kY, kDepth };
  struct Case {
    Vector3 point;
    Axis axis;
    float expected;
  } cases[] = {
      {{1.1f * 5, 0, -5}, kX, 1.0f},     {{-0.9f * 5, 0, -5}, kX, -1.0f},  {{0, 1.2f * 7, -7}, kY, 1.0f},
      {{0, -0.8f * 7, -7}, kY, -1.0f},   {{0, 0, -1.0f}, kDepth, 0.0f},    {{0, 0, -3000.0f}, kDepth, 1.0f},
  };
  for (const Case& c : cases) {
    const Clip r = Project(c.point, eye, p);
    const float got[3] = {r.x, r.y, r.depth};
    EXPECT_NEAR(got[c.axis], c.expected, 1e-5f) << c.point.x << " " << c.point.y << " " << c.point.z;
  }
}

TEST(EyeView, BrokenPoseGivesTheIdentityView) {
  const Matrix4 view = ViewFromWorld(Scaling(0, 0, 0));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(view.m[i][j], i == j ? 1.0f : 0.0f);
}

TEST(EyeView, BackdropIsAWallFacingTheRig) {
  const Matrix4 w = BackdropWorld();
  const Vector3 low = TransformPoint({-1, -1, 0.5f}, w), high = TransformPoint({1, 1, 0.5f}, w);
  EXPECT_FLOAT_EQ(low.x, -2000.0f);
  EXPECT_FLOAT_EQ(high.x, 2000.0f);
  EXPECT_FLOAT_EQ(low.y, -1000.0f);
  EXPECT_FLOAT_EQ(high.y, 2000.0f);
  EXPECT_FLOAT_EQ(low.z, 1500.5f);
}

}  // namespace
}  // namespace vell
