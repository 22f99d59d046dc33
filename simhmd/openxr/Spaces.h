// Reference and action spaces, and where the eyes are in them. Every space is
// placed in the headset's tracking space: LOCAL is its origin (where the head
// rests), STAGE the floor below it, VIEW the moving head.
#pragma once

#include "simhmd/HeadsetMath.h"
#include "simhmd/openxr/Handles.h"
#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

class Session;
class Action;

class Space : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::Space;
  static constexpr const char* kTypeName = "XrSpace";
  Space(Session* session, XrReferenceSpaceType type, const XrPosef& pose);
  Space(Session* session, Action* action, XrPath subactionPath, const XrPosef& pose);

  Session* Owner() const { return session_; }
  // Action spaces follow a controller, and the simulated headset has none.
  bool Locatable() const { return !followsAction_; }
  // The space's pose in the tracking space at `seconds` of runtime time.
  simhmd::Pose InTracking(double seconds) const;

 private:
  Session* session_;
  XrReferenceSpaceType type_ = XR_REFERENCE_SPACE_TYPE_LOCAL;
  // Only the kind is kept: the space outlives a destroyed action.
  bool followsAction_ = false;
  simhmd::Pose offset_;
};

// The reference spaces the headset has: VIEW, LOCAL, STAGE.
std::span<const XrReferenceSpaceType> ReferenceSpaceTypes();
bool IsReferenceSpaceType(XrReferenceSpaceType type);

simhmd::Pose FromXr(const XrPosef& pose);
XrPosef ToXr(const simhmd::Pose& pose);

}  // namespace simhmd::openxr
