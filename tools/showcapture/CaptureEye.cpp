#include "tools/showcapture/CaptureEye.h"

#include <cmath>

#include "headset/openvr/OpenVrSession.h"
#include "simhmd/HeadsetMath.h"
#include "simhmd/SimulatedHeadset.h"
#include "simhmd/Tracking.h"

namespace showcapture {
namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

hmd::Pose TrackedHead(const HeadPose& head) {
  hmd::Pose pose;
  pose.orientation = hmd::QuatFromYawPitch(float(head.yawDegrees * kRadiansPerDegree),
                                           float(head.pitchDegrees * kRadiansPerDegree));
  pose.position = hmd::Vec3{head.x, head.y, head.z};
  return pose;
}

vell::EyePose ToEyePose(const hmd::Pose& pose) { return vell::MakeEyePose(pose.orientation, pose.position); }

// The 3 x 4 column-vector rows the runtime reports, in row-vector form.
vell::Matrix4 PoseMatrix(const hmd::Pose& pose) {
  float rows[3][4];
  hmd::PoseToRows3x4(pose, rows);
  vell::Matrix4 out;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) out.m[c][r] = rows[r][c];
    out.m[c][3] = c == 3 ? 1.0f : 0.0f;
  }
  return out;
}

}  // namespace

CaptureEye HeadsetEye(int eye, const HeadPose& head) {
  const hmd::DisplayDesc display = hmd::MakeDisplay(hmd::RuntimeSettings{});
  const hmd::Tracking tracking(false, display.ipd);
  const hmd::Pose headPose = TrackedHead(head);
  const hmd::Pose offset = tracking.HeadToEye(eye);

  CaptureEye out;
  out.eye = eye;
  out.pose = ToEyePose(hmd::Compose(headPose, offset));
  const hmd::FovTangents& f = display.fov[eye];
  out.fov = vell::EyeFov{f.up, f.down, f.left, f.right};
  out.head = PoseMatrix(headPose);
  out.eyeToHead = PoseMatrix(offset);
  out.eyeToHead.m[3][1] += OpenVrSession::kEyeHeightOffset;
  return out;
}

CaptureEye FlatEye(const HeadPose& head, double horizontalFovDegrees, uint32_t width, uint32_t height) {
  const hmd::Pose headPose = TrackedHead(head);
  const float across = float(std::tan(horizontalFovDegrees * 0.5 * kRadiansPerDegree));
  const float up = across * float(height) / float(width);

  CaptureEye out;
  out.eye = 0;
  out.pose = ToEyePose(headPose);
  out.fov = vell::EyeFov{up, up, across, across};
  out.head = PoseMatrix(headPose);
  return out;
}

vell::Matrix4 RuntimeProjection(const vell::EyeFov& fov, float nearPlane, float farPlane) {
  vell::Matrix4 columnForm;
  hmd::ProjectionColumnMajorRows(hmd::FovTangents{fov.upTan, fov.downTan, fov.leftTan, fov.rightTan}, nearPlane,
                                 farPlane, columnForm.m);
  return vell::Transpose(columnForm);
}

}  // namespace showcapture
