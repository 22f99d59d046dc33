/*
 * Checks the matrices that place an eye in the scene and project what it sees, with arithmetic
 * alone and no GPU. A test takes the script's values for a show time, builds a world-from-eye
 * matrix, turns it into a view with ViewFromWorld and pairs it with ProjectionFromFov; Project
 * then gives the coordinates to compare. The parameterised tests reach the two shapes of eye data
 * through function pointers, so both shapes must meet the same expectations. The plain tests at
 * the end cover the projection's edges, a matrix without an inverse and the backdrop's placement.
 */
#include "scene/EyeView.h"

#include <gtest/gtest.h>

#include "scene/SceneScript.h"

namespace scene {
namespace {

// A projected point after the division by w: x and y run from -1 to 1 across the field of view,
// depth from 0 at the near plane to 1 at the far plane.
struct Clip {
  float x, y, depth;
};

Clip Project(const geometry::Vector3& world, const geometry::Matrix4& view, const geometry::Matrix4& projection) {
  const geometry::Vector3 p = TransformPoint(TransformPoint(world, view), projection);
  return {p.x, p.y, p.z};
}

// The two programs' eye data for a head at rest at the tracking origin.
struct RestingHead {
  const char* name;
  geometry::Matrix4 (*world)(const ScriptValues&);
};

geometry::Matrix4 PoseWorld(const ScriptValues& v) { return WorldFromEye(headset::EyePose{}, v.pitch, v.camera); }
geometry::Matrix4 TransformWorld(const ScriptValues& v) {
  return WorldFromEye(geometry::Translation(0.0f, 1.85f, 0.0f), geometry::Identity(), v.pitch, v.camera);
}

class EyeViewAtRest : public ::testing::TestWithParam<RestingHead> {};

TEST_P(EyeViewAtRest, StartsLookingDownWithPlusZAtTheTop) {
  const ScriptValues v = EvaluateScript(0.0f);
  const geometry::Matrix4 world = GetParam().world(v);
  // Eye space looks along -Z with +Y up, so these two axes in world space show where the eye
  // points and which way its picture is up.
  const geometry::Vector3 forward = TransformDirection({0, 0, -1}, world);
  const geometry::Vector3 up = TransformDirection({0, 1, 0}, world);
  EXPECT_NEAR(forward.y, -1.0f, 1e-6f);
  EXPECT_NEAR(up.z, 1.0f, 1e-6f);

  const geometry::Matrix4 view = ViewFromWorld(world);
  const geometry::Matrix4 projection = ProjectionFromFov(headset::EyeFov{}, kNearPlane, kFarPlane);
  // Straight below the rig and a little towards +Z: centred, upper half.
  const Clip c = Project({0.0f, -20.0f, v.camera.z + 5.0f}, view, projection);
  EXPECT_NEAR(c.x, 0.0f, 1e-5f);
  // At a tangent of 1 this is 5 units over the drop to y = -20, so it passes 0.1 as long as the
  // drop is under 50 units.
  EXPECT_GT(c.y, 0.1f);
  EXPECT_GT(c.depth, 0.0f);
  EXPECT_LT(c.depth, 1.0f);
}

TEST_P(EyeViewAtRest, LooksAlongPlusZTowardsTheSphereAtSixtySeconds) {
  const ScriptValues v = EvaluateScript(60.0f);
  const geometry::Matrix4 world = GetParam().world(v);
  const geometry::Vector3 forward = TransformDirection({0, 0, -1}, world);
  EXPECT_NEAR(forward.z, 1.0f, 1e-6f);
  const geometry::Matrix4 view = ViewFromWorld(world);
  const geometry::Matrix4 projection = ProjectionFromFov(headset::EyeFov{}, kNearPlane, kFarPlane);
  const geometry::Vector3 sphereCentre = TransformPoint({0, 0, 0}, SphereWorld(v.sphereYaw));
  EXPECT_NEAR(sphereCentre.y, 64.0f, 1e-4f);
  EXPECT_NEAR(sphereCentre.z, 200.0f, 1e-4f);
  const Clip c = Project(sphereCentre, view, projection);
  EXPECT_NEAR(c.x, 0.0f, 1e-5f);
  EXPECT_GT(c.y, 0.0f);  // the sphere sits above the rig's height
  EXPECT_LT(c.y, 1.0f);
  EXPECT_GT(c.depth, 0.0f);
  EXPECT_LT(c.depth, 1.0f);
  // The backdrop wall's centre is in view behind it.
  const Clip wall = Project(TransformPoint({0, 0, 0.5f}, BackdropWorld()), view, projection);
  // The wall stands at z = 1500.5 and the sphere's centre at 200, so depth must grow with distance
  // and the far plane must lie beyond the wall.
  EXPECT_GT(wall.depth, c.depth);
  EXPECT_LT(wall.depth, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(BothRuntimes, EyeViewAtRest,
                         ::testing::Values(RestingHead{"PoseAndFov", PoseWorld},
                                           RestingHead{"EyeTransforms", TransformWorld}),
                         [](const auto& info) { return std::string(info.param.name); });

// One eye of either runtime shape, placed at a tracked offset from the head.
struct TrackedEye {
  const char* name;
  // World-from-eye with the eye's (pose) or eye-to-head (transforms) offset.
  geometry::Matrix4 (*world)(const geometry::Vector3& offset, float pitch, const geometry::Vector3& camera);
  // World-from-eye with the head itself moved.
  geometry::Matrix4 (*movedHead)(const geometry::Vector3& headPosition, const ScriptValues& v);
};

// googletest finds this by the argument's type; without it a parameter is printed as raw bytes,
// here mostly pointers that tell a reader nothing.
void PrintTo(const TrackedEye& eye, std::ostream* os) { *os << eye.name; }

geometry::Matrix4 PoseEye(const geometry::Vector3& offset, float pitch, const geometry::Vector3& camera) {
  headset::EyePose pose;
  pose.position[0] = offset.x;
  pose.position[1] = offset.y;
  pose.position[2] = offset.z;
  return WorldFromEye(pose, pitch, camera);
}
geometry::Matrix4 PoseHead(const geometry::Vector3& head, const ScriptValues& v) {
  return PoseEye(head, v.pitch, v.camera);
}
geometry::Matrix4 TransformEye(const geometry::Vector3& offset, float pitch, const geometry::Vector3& camera) {
  return WorldFromEye(Translation(offset), geometry::Identity(), pitch, camera);
}
// The movement goes into the head matrix while the eye keeps its 1.85 of height; TransformEye
// leaves the head at the identity and moves the eye instead.
geometry::Matrix4 TransformHead(const geometry::Vector3& head, const ScriptValues& v) {
  return WorldFromEye(geometry::Translation(0.0f, 1.85f, 0.0f), Translation(head), v.pitch, v.camera);
}

class EyeViewTracked : public ::testing::TestWithParam<TrackedEye> {};

// Where the point `ahead` units in front of the rig at 60 s (looking along +Z)
// lands horizontally in an eye at `offset`.
float NdcXOfPointAhead(const TrackedEye& eye, float offsetX, float ahead) {
  const ScriptValues v = EvaluateScript(60.0f);
  const geometry::Matrix4 world = eye.world({offsetX, 0.0f, 0.0f}, v.pitch, v.camera);
  const geometry::Matrix4 projection = ProjectionFromFov(headset::EyeFov{}, kNearPlane, kFarPlane);
  // The point shares the rig's x and y, so the result comes from offsetX alone and would be 0 for
  // an eye without offset.
  return Project({v.camera.x, v.camera.y, v.camera.z + ahead}, ViewFromWorld(world), projection).x;
}

TEST_P(EyeViewTracked, EachEyeSeesANearPointFromItsOwnSide) {
  const TrackedEye& eye = GetParam();
  const float ipd = 0.064f;
  float lastDisparity = 0.0f;
  // The order from far to near matters, since each disparity must exceed the one before. At a
  // tangent of 1 it is 0.064 / ahead: 0.00032 at 200, 0.0032 at 20 and 0.032 at 2, the value
  // checked after the loop.
  for (float ahead : {200.0f, 20.0f, 2.0f}) {
    const float left = NdcXOfPointAhead(eye, -ipd / 2, ahead);
    const float right = NdcXOfPointAhead(eye, ipd / 2, ahead);
    // The left eye sees the point right of its centre, the right eye left of it.
    EXPECT_GT(left, 0.0f) << ahead;
    EXPECT_LT(right, 0.0f) << ahead;
    EXPECT_GT(left - right, lastDisparity) << "the offset between the eyes grows as the point comes closer";
    lastDisparity = left - right;
  }
  EXPECT_NEAR(lastDisparity, 0.032f, 1e-4f);  // 64 mm at 2 units, a field of view of +-45 degrees
}

TEST_P(EyeViewTracked, AHeadMovedRightMovesThePictureLeft) {
  const TrackedEye& eye = GetParam();
  const ScriptValues v = EvaluateScript(60.0f);
  const geometry::Matrix4 projection = ProjectionFromFov(headset::EyeFov{}, kNearPlane, kFarPlane);
  const geometry::Vector3 sphere = TransformPoint({0, 0, 0}, SphereWorld(v.sphereYaw));
  const float atRest = Project(sphere, ViewFromWorld(eye.movedHead({0, 0, 0}, v)), projection).x;
  // At a tangent of 1 a shift of 5 units moves x by 5 over the distance, so the 0.01 margin holds
  // while the sphere is closer than 500 units.
  const float movedRight = Project(sphere, ViewFromWorld(eye.movedHead({5, 0, 0}, v)), projection).x;
  const float movedLeft = Project(sphere, ViewFromWorld(eye.movedHead({-5, 0, 0}, v)), projection).x;
  EXPECT_LT(movedRight, atRest - 0.01f);
  EXPECT_GT(movedLeft, atRest + 0.01f);
}

TEST_P(EyeViewTracked, TheOffsetIsTurnedButNotPitchedAndKeepsItsHeight) {
  const TrackedEye& eye = GetParam();
  // Three different camera values make a swapped axis show. If the pitch reached the offset, {0,
  // 0, 1} would change its height by about 0.64, the sine of 0.7.
  const geometry::Vector3 camera{3, 10, -7};
  const float pitch = 0.7f;
  struct Case {
    // expected is relative to the camera: a half turn about Y flips x and z and leaves y. The
    // first case thus lands at (2, 10, -7) and the last at (3, 11.85, -7).
    geometry::Vector3 offset, expected;
  } cases[] = {
      {{1, 0, 0}, {-1, 0, 0}},
      {{0, 0, 1}, {0, 0, -1}},
      {{0, 1.85f, 0}, {0, 1.85f, 0}},
  };
  for (const Case& c : cases) {
    const geometry::Vector3 at = TransformPoint({0, 0, 0}, eye.world(c.offset, pitch, camera));
    EXPECT_NEAR(at.x, camera.x + c.expected.x, 1e-5f) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    EXPECT_NEAR(at.y, camera.y + c.expected.y, 1e-5f) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
    EXPECT_NEAR(at.z, camera.z + c.expected.z, 1e-5f) << c.offset.x << " " << c.offset.y << " " << c.offset.z;
  }
}

INSTANTIATE_TEST_SUITE_P(BothRuntimes, EyeViewTracked,
                         ::testing::Values(TrackedEye{"PoseAndFov", PoseEye, PoseHead},
                                           TrackedEye{"EyeTransforms", TransformEye, TransformHead}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EyeView, ProjectionMapsTheFieldOfViewAndTheDepthRange) {
  const headset::EyeFov fov{1.2f, 0.8f, 0.9f, 1.1f};  // up, down, left, right
  const geometry::Matrix4 p = ProjectionFromFov(fov, 1.0f, 3000.0f);
  const geometry::Matrix4 eye = geometry::Identity();
  // Each point sits on one edge of the field of view or on one depth plane.
  enum Axis { kX, kY, kDepth };
  struct Case {
    // A point on an edge is its depth times that edge's tangent off the axis. At 5 units deep the
    // right edge is x = 1.1 * 5 = 5.5, which must come out as 1.
    geometry::Vector3 point;
    Axis axis;
    float expected;
  } cases[] = {
      {{1.1f * 5, 0, -5}, kX, 1.0f},   {{-0.9f * 5, 0, -5}, kX, -1.0f}, {{0, 1.2f * 7, -7}, kY, 1.0f},
      {{0, -0.8f * 7, -7}, kY, -1.0f}, {{0, 0, -1.0f}, kDepth, 0.0f},   {{0, 0, -3000.0f}, kDepth, 1.0f},
  };
  for (const Case& c : cases) {
    const Clip r = Project(c.point, eye, p);
    // The order must match Axis, whose values index this array.
    const float got[3] = {r.x, r.y, r.depth};
    EXPECT_NEAR(got[c.axis], c.expected, 1e-5f) << c.point.x << " " << c.point.y << " " << c.point.z;
  }
}

TEST(EyeView, BrokenPoseGivesTheIdentityView) {
  // Scaling by zero has no inverse, so the view must fall back to the identity, compared exactly
  // because nothing in it is computed.
  const geometry::Matrix4 view = ViewFromWorld(geometry::Scaling(0, 0, 0));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(view.m[i][j], i == j ? 1.0f : 0.0f);
}

TEST(EyeView, BackdropIsAWallFacingTheRig) {
  const geometry::Matrix4 w = BackdropWorld();
  // The corners imply a scale of 2000 in x, and in y a scale of 1500 with a shift of 500: -1500 +
  // 500 = -1000 and 1500 + 500 = 2000.
  const geometry::Vector3 low = TransformPoint({-1, -1, 0.5f}, w), high = TransformPoint({1, 1, 0.5f}, w);
  EXPECT_FLOAT_EQ(low.x, -2000.0f);
  EXPECT_FLOAT_EQ(high.x, 2000.0f);
  EXPECT_FLOAT_EQ(low.y, -1000.0f);
  EXPECT_FLOAT_EQ(high.y, 2000.0f);
  EXPECT_FLOAT_EQ(low.z, 1500.5f);
}

}  // namespace
}  // namespace scene
