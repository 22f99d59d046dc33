#include "simhmd/openxr/Spaces.h"

#include <algorithm>
#include <cmath>

#include "simhmd/openxr/Actions.h"
#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/RuntimeClock.h"
#include "simhmd/openxr/Session.h"

namespace simhmd::openxr {
namespace {

// The head at rest stands this high above the stage's floor.
constexpr float kStandingEyeHeight = 1.6f;

constexpr XrReferenceSpaceType kReferenceSpaces[] = {XR_REFERENCE_SPACE_TYPE_VIEW, XR_REFERENCE_SPACE_TYPE_LOCAL,
                                                     XR_REFERENCE_SPACE_TYPE_STAGE};

bool Supported(XrReferenceSpaceType type) {
  return std::find(std::begin(kReferenceSpaces), std::end(kReferenceSpaces), type) != std::end(kReferenceSpaces);
}

constexpr XrSpaceLocationFlags kTracked = XR_SPACE_LOCATION_ORIENTATION_VALID_BIT |
                                          XR_SPACE_LOCATION_POSITION_VALID_BIT |
                                          XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT |
                                          XR_SPACE_LOCATION_POSITION_TRACKED_BIT;

}  // namespace

bool IsUnitPose(const XrPosef& pose) {
  const XrQuaternionf& q = pose.orientation;
  float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  bool finitePosition = std::isfinite(pose.position.x) && std::isfinite(pose.position.y) && std::isfinite(pose.position.z);
  return finitePosition && std::isfinite(norm) && std::fabs(norm - 1.0f) < 1e-3f;
}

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

Space::Space(Session* session, Action*, XrPath, const XrPosef& pose)
    : HandleObject(kKind), session_(session), followsAction_(true), offset_(FromXr(pose)) {}

simhmd::Pose Space::InTracking(double seconds) const {
  simhmd::Pose origin;
  if (type_ == XR_REFERENCE_SPACE_TYPE_VIEW) origin = session_->Headset().Tracker().HeadAt(seconds);
  if (type_ == XR_REFERENCE_SPACE_TYPE_STAGE) origin.position.y = -kStandingEyeHeight;
  return simhmd::Compose(origin, offset_);
}

namespace {

XRAPI_ATTR XrResult XRAPI_CALL EnumerateReferenceSpaces(XrSession handle, uint32_t capacity, uint32_t* count,
                                                       XrReferenceSpaceType* out) {
  Lock lock(RuntimeLock());
  if (!Find<Session>(handle)) return XR_ERROR_HANDLE_INVALID;
  return FillArray<XrReferenceSpaceType>(capacity, count, out, kReferenceSpaces);
}

XRAPI_ATTR XrResult XRAPI_CALL CreateReferenceSpace(XrSession handle, const XrReferenceSpaceCreateInfo* info,
                                                   XrSpace* out) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_REFERENCE_SPACE_CREATE_INFO) || !out) return XR_ERROR_VALIDATION_FAILURE;
  if (!Supported(info->referenceSpaceType)) return XR_ERROR_REFERENCE_SPACE_UNSUPPORTED;
  if (!IsUnitPose(info->poseInReferenceSpace)) return XR_ERROR_POSE_INVALID;
  Adopt(session->Spaces(), std::make_unique<Space>(session, info->referenceSpaceType, info->poseInReferenceSpace),
        out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateActionSpace(XrSession handle, const XrActionSpaceCreateInfo* info, XrSpace* out) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_ACTION_SPACE_CREATE_INFO) || !out) return XR_ERROR_VALIDATION_FAILURE;
  Action* action = Find<Action>(info->action);
  if (!action) return XR_ERROR_HANDLE_INVALID;
  if (action->Type() != XR_ACTION_TYPE_POSE_INPUT) return XR_ERROR_ACTION_TYPE_MISMATCH;
  if (info->subactionPath != XR_NULL_PATH && !session->Owner()->Paths().Valid(info->subactionPath))
    return XR_ERROR_PATH_INVALID;
  if (!action->FitsSubactionPath(info->subactionPath)) return XR_ERROR_PATH_UNSUPPORTED;
  if (!IsUnitPose(info->poseInActionSpace)) return XR_ERROR_POSE_INVALID;
  Adopt(session->Spaces(), std::make_unique<Space>(session, action, info->subactionPath, info->poseInActionSpace),
        out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroySpace(XrSpace handle) {
  Lock lock(RuntimeLock());
  Space* space = Find<Space>(handle);
  if (!space) return XR_ERROR_HANDLE_INVALID;
  Drop(space->Owner()->Spaces(), space);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetReferenceSpaceBoundsRect(XrSession handle, XrReferenceSpaceType type,
                                                          XrExtent2Df* bounds) {
  Lock lock(RuntimeLock());
  if (!Find<Session>(handle)) return XR_ERROR_HANDLE_INVALID;
  if (!bounds) return XR_ERROR_VALIDATION_FAILURE;
  if (!Supported(type)) return XR_ERROR_REFERENCE_SPACE_UNSUPPORTED;
  // The simulated room has no play area the user marked out.
  *bounds = XrExtent2Df{0.0f, 0.0f};
  return XR_SPACE_BOUNDS_UNAVAILABLE;
}

XRAPI_ATTR XrResult XRAPI_CALL LocateSpace(XrSpace spaceHandle, XrSpace baseHandle, XrTime time,
                                          XrSpaceLocation* location) {
  Lock lock(RuntimeLock());
  Space* space = Find<Space>(spaceHandle);
  Space* base = Find<Space>(baseHandle);
  if (!space || !base) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(location, XR_TYPE_SPACE_LOCATION)) return XR_ERROR_VALIDATION_FAILURE;
  if (time <= 0) return XR_ERROR_TIME_INVALID;
  if (!space->Locatable() || !base->Locatable()) {
    location->locationFlags = 0;
    location->pose = XrPosef{{0, 0, 0, 1}, {0, 0, 0}};
    return XR_SUCCESS;
  }
  double seconds = ToSeconds(space->Owner()->Headset().Compositor(), time);
  simhmd::Pose relative = simhmd::Compose(simhmd::Inverse(base->InTracking(seconds)), space->InTracking(seconds));
  location->pose = ToXr(relative);
  location->locationFlags = kTracked;
  return XR_SUCCESS;
}

XrFovf ToAngles(const simhmd::FovTangents& fov) {
  return XrFovf{-std::atan(fov.left), std::atan(fov.right), std::atan(fov.up), -std::atan(fov.down)};
}

XRAPI_ATTR XrResult XRAPI_CALL LocateViews(XrSession handle, const XrViewLocateInfo* info, XrViewState* state,
                                          uint32_t capacity, uint32_t* count, XrView* views) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_VIEW_LOCATE_INFO) || !HasType(state, XR_TYPE_VIEW_STATE) || !count)
    return XR_ERROR_VALIDATION_FAILURE;
  Space* space = Find<Space>(info->space);
  if (!space) return XR_ERROR_HANDLE_INVALID;
  if (info->viewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  if (info->displayTime <= 0) return XR_ERROR_TIME_INVALID;
  *count = 2;
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < 2) return XR_ERROR_SIZE_INSUFFICIENT;
  if (!views || !AllHaveType(views, 2, XR_TYPE_VIEW)) return XR_ERROR_VALIDATION_FAILURE;
  if (!space->Locatable()) {
    state->viewStateFlags = 0;
    return XR_SUCCESS;
  }
  simhmd::SimulatedHeadset& headset = session->Headset();
  double seconds = ToSeconds(headset.Compositor(), info->displayTime);
  simhmd::Pose head = headset.Tracker().HeadAt(seconds);
  simhmd::Pose toSpace = simhmd::Inverse(space->InTracking(seconds));
  for (int eye = 0; eye < 2; ++eye) {
    simhmd::Pose eyePose = simhmd::Compose(head, headset.Tracker().HeadToEye(eye));
    views[eye].pose = ToXr(simhmd::Compose(toSpace, eyePose));
    views[eye].fov = ToAngles(headset.Display().fov[eye]);
  }
  state->viewStateFlags = XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT |
                          XR_VIEW_STATE_ORIENTATION_TRACKED_BIT | XR_VIEW_STATE_POSITION_TRACKED_BIT;
  return XR_SUCCESS;
}

const EntryPoint kEntryPoints[] = {
    XRRT_ENTRY(EnumerateReferenceSpaces), XRRT_ENTRY(CreateReferenceSpace),
    XRRT_ENTRY(CreateActionSpace),        XRRT_ENTRY(DestroySpace),
    XRRT_ENTRY(GetReferenceSpaceBoundsRect), XRRT_ENTRY(LocateSpace),
    XRRT_ENTRY(LocateViews),
};

}  // namespace

std::span<const EntryPoint> SpaceEntryPoints() { return kEntryPoints; }

}  // namespace simhmd::openxr
