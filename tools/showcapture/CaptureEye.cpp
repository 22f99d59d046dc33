/*
 * Turns a head pose in degrees into the poses, matrices and field-of-view tangents of one captured
 * eye. Headset eyes and half-sphere faces both go through EyeOnHead, which composes an offset onto
 * the head, while FlatEye uses the head pose directly. CaptureImages picks the matching session
 * settings and hands over RuntimeProjection as a callback.
 */
#include "tools/showcapture/CaptureEye.h"

#include <cmath>

#include "headset/openvr/OpenVrSession.h"
#include "simhmd/HeadsetMath.h"
#include "simhmd/SimulatedHeadset.h"
#include "simhmd/Tracking.h"
#include "tools/showcapture/HalfSphere.h"

namespace showcapture {
namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

simhmd::Pose TrackedHead(const HeadPose& head) {
  simhmd::Pose pose;
  pose.orientation = simhmd::QuatFromYawPitch(float(head.yawDegrees * kRadiansPerDegree),
                                              float(head.pitchDegrees * kRadiansPerDegree));
  pose.position = simhmd::Vec3{head.x, head.y, head.z};
  return pose;
}

headset::EyePose ToEyePose(const simhmd::Pose& pose) { return headset::MakeEyePose(pose.orientation, pose.position); }

// The 3 x 4 column-vector rows the runtime reports, in row-vector form.
geometry::Matrix4 PoseMatrix(const simhmd::Pose& pose) {
  // Swapping the indices transposes the matrix: the translation in column 3 of the rows lands in
  // m[3][0] to m[3][2], and the last column becomes 0, 0, 0, 1.
  float rows[3][4];
  simhmd::PoseToRows3x4(pose, rows);
  geometry::Matrix4 out;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) out.m[c][r] = rows[r][c];
    out.m[c][3] = c == 3 ? 1.0f : 0.0f;
  }
  return out;
}

// An eye of the headset `offset` from the tracked head, seeing `fov`.
CaptureEye EyeOnHead(const HeadPose& head, const simhmd::Pose& offset, const headset::EyeFov& fov) {
  const simhmd::Pose headPose = TrackedHead(head);
  CaptureEye out;
  out.pose = ToEyePose(simhmd::Compose(headPose, offset));
  out.fov = fov;
  out.head = PoseMatrix(headPose);
  out.eyeToHead = PoseMatrix(offset);
  // In row-vector form m[3][1] is the vertical translation. Only this matrix is raised; out.pose
  // and out.head keep the tracked height.
  out.eyeToHead.m[3][1] += headset::OpenVrSession::kEyeHeightOffset;
  return out;
}

simhmd::Pose HeadToEye(int eye) {
  const simhmd::DisplayDesc display = simhmd::MakeDisplay(simhmd::RuntimeSettings{});
  return simhmd::Tracking(false, display.ipd).HeadToEye(eye);
}

}  // namespace

CaptureEye HeadsetEye(int eye, const HeadPose& head) {
  // Indexed without a check, so `eye` must be 0 or 1.
  const simhmd::FovTangents f = simhmd::MakeDisplay(simhmd::RuntimeSettings{}).fov[eye];
  return EyeOnHead(head, HeadToEye(eye), headset::EyeFov{f.up, f.down, f.left, f.right});
}

CaptureEye HalfSphereFaceEye(int eye, const HeadPose& head, int face, float reach) {
  // The eye stays where it is on the head; only its view turns.
  simhmd::Pose turn;
  turn.orientation = simhmd::QuatFromYawPitch(float(kCubeFaces[face].yawDegrees * kRadiansPerDegree),
                                              float(kCubeFaces[face].pitchDegrees * kRadiansPerDegree));
  // `reach` is a tangent, used for all four sides: 1 means 45 degrees each way, a 90 degree square
  // view.
  return EyeOnHead(head, simhmd::Compose(HeadToEye(eye), turn), headset::EyeFov{reach, reach, reach, reach});
}

CaptureEye FlatEye(const HeadPose& head, double horizontalFovDegrees, uint32_t width, uint32_t height) {
  const simhmd::Pose headPose = TrackedHead(head);
  // The tangent is of half the angle: 90 degrees gives 1 to each side, and a 1920 x 1080 picture
  // then gets 1080 / 1920 = 0.5625 up and down. `width` must not be zero.
  const float across = float(std::tan(horizontalFovDegrees * 0.5 * kRadiansPerDegree));
  const float up = across * float(height) / float(width);

  CaptureEye out;
  out.pose = ToEyePose(headPose);
  out.fov = headset::EyeFov{up, up, across, across};
  out.head = PoseMatrix(headPose);
  return out;
}

geometry::Matrix4 RuntimeProjection(const headset::EyeFov& fov, float nearPlane, float farPlane) {
  geometry::Matrix4 columnForm;
  simhmd::ProjectionColumnMajorRows(simhmd::FovTangents{fov.upTan, fov.downTan, fov.leftTan, fov.rightTan}, nearPlane,
                                    farPlane, columnForm.m);
  // The helper fills the matrix for column vectors; the transpose makes it fit the row-vector
  // matrices built by PoseMatrix.
  return geometry::Transpose(columnForm);
}

scene::OffscreenSession::Settings CaptureImages(Program program, uint32_t width, uint32_t height) {
  if (program == Program::Ovr) return {width, height, scene::OffscreenSession::Shape::PoseAndFov, false, nullptr};
  return {width, height, scene::OffscreenSession::Shape::EyeTransforms, true, RuntimeProjection};
}

}  // namespace showcapture
