#include "simhmd/openxr/Spaces.h"

#include <algorithm>

#include "simhmd/openxr/Session.h"

namespace xrrt {
namespace {

// The head at rest stands this high above the stage's floor.
constexpr float kStandingEyeHeight = 1.6f;

constexpr XrReferenceSpaceType kReferenceSpaces[] = {XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL,
                                                     XR_REFERENCE_SPACE_TYPE_STAGE};

}  // namespace

hmd::Pose FromXr(const XrPosef& pose) {
  hmd::Pose p;
  p.orientation = hmd::Quat{pose.orientation.x, pose.orientation.y, pose.orientation.z, pose.orientation.w};
  p.position = hmd::Vec3{pose.position.x, pose.position.y, pose.position.z};
  return p;
}

XrPosef ToXr(const hmd::Pose& pose) {
  XrPosef p;
  p.orientation = XrQuaternionf{pose.orientation.x, pose.orientation.y, pose.orientation.z, pose.orientation.w};
  p.position = XrVector3f{pose.position.x, pose.position.y, pose.position.z};
  return p;
}

Space::Space(Session* session, XrReferenceSpaceType type, const XrPosef& pose)
    : HandleObject(kKind), session_(session), type_(type), offset_(FromXr(pose)) {}

Space::Space(Session* session, Action*, XrPath, const XrPosef& pose)
    : HandleObject(kKind), session_(session), followsAction_(true), offset_(FromXr(pose)) {}

hmd::Pose Space::InTracking(double seconds) const {
  hmd::Pose origin;
  if (type_ == XR_REFERENCE_SPACE_TYPE_VIEW) origin = session_->Headset().Tracker().HeadAt(seconds);
  if (type_ == XR_REFERENCE_SPACE_TYPE_STAGE) origin.position.y = -kStandingEyeHeight;
  return hmd::Compose(origin, offset_);
}

bool IsReferenceSpaceType(XrReferenceSpaceType type) {
  return std::find(std::begin(kReferenceSpaces), std::end(kReferenceSpaces), type) != std::end(kReferenceSpaces);
}

std::span<const XrReferenceSpaceType> ReferenceSpaceTypes() { return kReferenceSpaces; }

}  // namespace xrrt
