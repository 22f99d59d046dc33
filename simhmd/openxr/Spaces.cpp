/*
 * Places spaces in the tracking space and converts poses between the OpenXR and simhmd types. A
 * space is an origin chosen by its kind, followed by the application's fixed offset; InTracking
 * composes the two on each request, so no moving pose is stored and the caller's time decides
 * where the head is.
 */
#include "simhmd/openxr/Spaces.h"

#include <algorithm>

#include "simhmd/openxr/Session.h"

namespace simhmd::openxr {
namespace {

// The head at rest stands this high above the stage's floor.
constexpr float kStandingEyeHeight = 1.6f;

constexpr XrReferenceSpaceType kReferenceSpaces[] = {XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL,
                                                     XR_REFERENCE_SPACE_TYPE_STAGE};

}  // namespace

// Components are copied unchanged, here and in ToXr, so both sides must agree on axes and units.
simhmd::Pose FromXr(const XrPosef& pose) {
  simhmd::Pose p;
  p.orientation = simhmd::Quat{pose.orientation.x, pose.orientation.y, pose.orientation.z, pose.orientation.w};
  p.position = simhmd::Vec3{pose.position.x, pose.position.y, pose.position.z};
  return p;
}

XrPosef ToXr(const simhmd::Pose& pose) {
  XrPosef p;
  p.orientation = XrQuaternionf{pose.orientation.x, pose.orientation.y, pose.orientation.z, pose.orientation.w};
  p.position = XrVector3f{pose.position.x, pose.position.y, pose.position.z};
  return p;
}

Space::Space(Session* session, XrReferenceSpaceType type, const XrPosef& pose)
    : HandleObject(kKind), session_(session), type_(type), offset_(FromXr(pose)) {}

// type_ keeps its default of LOCAL, so InTracking would answer with a plausible but meaningless
// pose. Callers have to ask Locatable first.
Space::Space(Session* session, Action*, XrPath, const XrPosef& pose)
    : HandleObject(kKind), session_(session), followsAction_(true), offset_(FromXr(pose)) {}

simhmd::Pose Space::InTracking(double seconds) const {
  simhmd::Pose origin;
  if (type_ == XR_REFERENCE_SPACE_TYPE_VIEW) origin = session_->Headset().Tracker().HeadAt(seconds);
  // The floor lies below the origin, hence the minus: a STAGE space with an offset of y = 1 ends
  // up at y = -0.6 in tracking space.
  if (type_ == XR_REFERENCE_SPACE_TYPE_STAGE) origin.position.y = -kStandingEyeHeight;
  return simhmd::Compose(origin, offset_);
}

bool IsReferenceSpaceType(XrReferenceSpaceType type) {
  return std::find(std::begin(kReferenceSpaces), std::end(kReferenceSpaces), type) != std::end(kReferenceSpaces);
}

std::span<const XrReferenceSpaceType> ReferenceSpaceTypes() { return kReferenceSpaces; }

}  // namespace simhmd::openxr
