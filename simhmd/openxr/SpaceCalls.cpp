// Reference and action spaces, and where spaces and eyes are in them.
#include <cmath>

#include "simhmd/openxr/Actions.h"
#include "simhmd/openxr/Calls.h"
#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/RuntimeClock.h"
#include "simhmd/openxr/Session.h"
#include "simhmd/openxr/Spaces.h"
#include "simhmd/openxr/Verify.h"

namespace simhmd::openxr {
namespace {

// LocateSpace reports all four bits or none: the simulated head is known at any time, so a pose is
// never valid without being tracked as well.
constexpr XrSpaceLocationFlags kTracked =
    XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT |
    XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT | XR_SPACE_LOCATION_POSITION_TRACKED_BIT;

// Shared by space creation and the bounds query, so both refuse the same types with the same
// words.
XrResult CheckReferenceSpaceType(Call& call, XrReferenceSpaceType type) {
  if (IsReferenceSpaceType(type)) return XR_SUCCESS;
  return call.Refuse(XR_ERROR_REFERENCE_SPACE_UNSUPPORTED,
                     "reference space type %d; the headset has VIEW, LOCAL, STAGE", int(type));
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateReferenceSpaces(XrSession handle, uint32_t capacity, uint32_t* count,
                                                        XrReferenceSpaceType* out) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  // This is the list that IsReferenceSpaceType searches, so each type reported here is also
  // accepted by CreateReferenceSpace.
  return call.Array<XrReferenceSpaceType>(capacity, count, out, ReferenceSpaceTypes());
}

XRAPI_ATTR XrResult XRAPI_CALL CreateReferenceSpace(XrSession handle, const XrReferenceSpaceCreateInfo* info,
                                                    XrSpace* out) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_REFERENCE_SPACE_CREATE_INFO, "createInfo"));
  XRRT_VERIFY(call.Pointer(out, "space"));
  // Must come before the Space is made: InTracking gives any type other than VIEW and STAGE the
  // origin of LOCAL, so an unknown type would be placed there without an error.
  XRRT_VERIFY(CheckReferenceSpaceType(call, info->referenceSpaceType));
  // The pose becomes the space's fixed offset and enters each later Compose and Inverse, so a
  // malformed one has to be stopped here.
  XRRT_VERIFY(call.Pose(info->poseInReferenceSpace, "poseInReferenceSpace"));
  Adopt(session->Spaces(), std::make_unique<Space>(session, info->referenceSpaceType, info->poseInReferenceSpace), out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateActionSpace(XrSession handle, const XrActionSpaceCreateInfo* info, XrSpace* out) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_ACTION_SPACE_CREATE_INFO, "createInfo"));
  XRRT_VERIFY(call.Pointer(out, "space"));
  Action* action;
  XRRT_VERIFY(call.Find(info->action, &action, "createInfo->action"));
  if (action->Type() != XR_ACTION_TYPE_POSE_INPUT)
    return call.Refuse(XR_ERROR_ACTION_TYPE_MISMATCH, "action \"%s\" is no pose action", action->Name().c_str());
  // The path is checked against the action but not stored; the Space made below keeps neither of
  // them, only that it follows an action.
  XRRT_VERIFY(call.SubactionPath(*session->Owner(), *action, info->subactionPath));
  XRRT_VERIFY(call.Pose(info->poseInActionSpace, "poseInActionSpace"));
  Adopt(session->Spaces(), std::make_unique<Space>(session, action, info->subactionPath, info->poseInActionSpace), out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroySpace(XrSpace handle) {
  XRRT_CALL(call);
  Space* space;
  XRRT_VERIFY(call.Find(handle, &space, "space"));
  // The session's list owns the space, so it is dropped from there, and `space` is not to be used
  // afterwards.
  Drop(space->Owner()->Spaces(), space);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetReferenceSpaceBoundsRect(XrSession handle, XrReferenceSpaceType type,
                                                           XrExtent2Df* bounds) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Pointer(bounds, "bounds"));
  XRRT_VERIFY(CheckReferenceSpaceType(call, type));
  // The simulated room has no play area the user marked out.
  *bounds = XrExtent2Df{0.0f, 0.0f};
  // A success code in OpenXR, not an error: the call worked, but there are no bounds. The zero
  // extent gives an application that checks only for failure an empty rectangle.
  return XR_SPACE_BOUNDS_UNAVAILABLE;
}

XRAPI_ATTR XrResult XRAPI_CALL LocateSpace(XrSpace spaceHandle, XrSpace baseHandle, XrTime time,
                                           XrSpaceLocation* location) {
  XRRT_CALL(call);
  Space *space, *base;
  XRRT_VERIFY(call.Find(spaceHandle, &space, "space"));
  XRRT_VERIFY(call.Find(baseHandle, &base, "baseSpace"));
  XRRT_VERIFY(call.Struct(location, XR_TYPE_SPACE_LOCATION, "location"));
  XRRT_VERIFY(call.Time(time, "time"));
  // One action space on either side is enough to leave the relation unknown. That is still a
  // success; the cleared flags carry the news, and the identity pose (w = 1) gives a caller that
  // overlooks them a usable rotation.
  if (!space->Locatable() || !base->Locatable()) {
    location->locationFlags = 0;
    location->pose = XrPosef{{0, 0, 0, 1}, {0, 0, 0}};
    return XR_SUCCESS;
  }
  double seconds = ToSeconds(space->Owner()->Headset().Compositor(), time);
  // Both spaces are taken at the same moment, then the tracking space is cancelled out: the
  // inverse of base leads from tracking into base. For LOCAL located in STAGE without offsets,
  // base lies at y = -1.6, its inverse adds 1.6, and the result is y = 1.6, the height above the
  // floor.
  simhmd::Pose relative = simhmd::Compose(simhmd::Inverse(base->InTracking(seconds)), space->InTracking(seconds));
  location->pose = ToXr(relative);
  location->locationFlags = kTracked;
  return XR_SUCCESS;
}

// The tangents count outwards from the view axis on each side, whereas XrFovf wants signed angles
// with left and down negative. Tangents of 1 on all four sides give about -0.785, 0.785, 0.785 and
// -0.785 radians, or 45 degrees each way.
XrFovf ToAngles(const simhmd::FovTangents& fov) {
  return XrFovf{-std::atan(fov.left), std::atan(fov.right), std::atan(fov.up), -std::atan(fov.down)};
}

XRAPI_ATTR XrResult XRAPI_CALL LocateViews(XrSession handle, const XrViewLocateInfo* info, XrViewState* state,
                                           uint32_t capacity, uint32_t* count, XrView* views) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_VIEW_LOCATE_INFO, "viewLocateInfo"));
  XRRT_VERIFY(call.Struct(state, XR_TYPE_VIEW_STATE, "viewState"));
  Space* space;
  XRRT_VERIFY(call.Find(info->space, &space, "viewLocateInfo->space"));
  if (info->viewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return call.Refuse(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED,
                       "view configuration %d; the headset has only XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO",
                       int(info->viewConfigurationType));
  XRRT_VERIFY(call.Time(info->displayTime, "viewLocateInfo->displayTime"));
  const bool locatable = space->Locatable();
  simhmd::SimulatedHeadset& headset = session->Headset();
  const double seconds = ToSeconds(headset.Compositor(), info->displayTime);
  // Asked for once, outside the per-eye callback, so that both eyes hang on the same head pose.
  const simhmd::Pose head = headset.Tracker().HeadAt(seconds);
  // The identity for an action space is only a filler: the callback returns before using it.
  // InTracking must not be relied on there, as it would place the space as if it were LOCAL.
  const simhmd::Pose toSpace = locatable ? simhmd::Inverse(space->InTracking(seconds)) : simhmd::Pose{};
  XRRT_VERIFY(call.StructArray(capacity, count, views, 2, XR_TYPE_VIEW, [&](size_t eye, XrView& view) {
    // Leaves pose and field of view as they are; the zero viewStateFlags set below tell the
    // application not to use them.
    if (!locatable) return;
    // Read from right to left, the chain goes from eye to head, head to tracking space, and
    // tracking space to the application's space. Swapping the operands would turn the eye offset
    // about the wrong origin.
    simhmd::Pose eyePose = simhmd::Compose(head, headset.Tracker().HeadToEye(int(eye)));
    view.pose = ToXr(simhmd::Compose(toSpace, eyePose));
    view.fov = ToAngles(headset.Display().fov[eye]);
  }));
  // A capacity of zero only asks how many views there are, so viewState is left alone.
  if (capacity == 0) return XR_SUCCESS;
  state->viewStateFlags = locatable ? XR_VIEW_STATE_ORIENTATION_VALID_BIT | XR_VIEW_STATE_POSITION_VALID_BIT |
                                          XR_VIEW_STATE_ORIENTATION_TRACKED_BIT | XR_VIEW_STATE_POSITION_TRACKED_BIT
                                    : 0;
  return XR_SUCCESS;
}

const EntryPoint kEntryPoints[] = {
    XRRT_ENTRY(EnumerateReferenceSpaces),
    XRRT_ENTRY(CreateReferenceSpace),
    XRRT_ENTRY(CreateActionSpace),
    XRRT_ENTRY(DestroySpace),
    XRRT_ENTRY(GetReferenceSpaceBoundsRect),
    XRRT_ENTRY(LocateSpace),
    XRRT_ENTRY(LocateViews),
};

}  // namespace

// The span refers to a static table, so it stays valid for as long as the program runs.
std::span<const EntryPoint> SpaceCalls() { return kEntryPoints; }

}  // namespace simhmd::openxr
