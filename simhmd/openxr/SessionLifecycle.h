// The session state machine. States change only along the specified paths:
// IDLE -> READY -> (begin) SYNCHRONIZED -> VISIBLE -> FOCUSED, and on the way
// out back down through VISIBLE and SYNCHRONIZED to STOPPING, then (end)
// IDLE -> EXITING. Every change is announced through `announce`.
#pragma once

#include <functional>

#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

class SessionLifecycle {
 public:
  using Announce = std::function<void(XrSessionState)>;
  explicit SessionLifecycle(Announce announce) : announce_(std::move(announce)) {}

  // Right after creation: IDLE, and READY at once since nothing holds the
  // simulated headset back.
  void Created();
  // xrBeginSession: SESSION_RUNNING, SESSION_NOT_READY, or success.
  XrResult Begin();
  // A frame ended: the first one shows the application's frame loop is in
  // step, so the session becomes SYNCHRONIZED, VISIBLE and FOCUSED.
  void FrameEnded();
  // The application (xrRequestExitSession) or the runtime's user wants out:
  // SESSION_NOT_RUNNING when not running; otherwise steps down to STOPPING.
  XrResult RequestExit();
  // xrEndSession: SESSION_NOT_RUNNING, SESSION_NOT_STOPPING, or success and
  // IDLE, then EXITING since every stop here is an exit.
  XrResult End();

  XrSessionState State() const { return state_; }
  bool Running() const { return running_; }
  bool ExitRequested() const { return exitRequested_; }
  // Images are shown only while the session is visible.
  bool ShouldRender() const { return state_ == XR_SESSION_STATE_VISIBLE || state_ == XR_SESSION_STATE_FOCUSED; }

 private:
  void MoveTo(XrSessionState state);

  Announce announce_;
  XrSessionState state_ = XR_SESSION_STATE_UNKNOWN;
  bool running_ = false;
  bool exitRequested_ = false;
};

}  // namespace simhmd::openxr
