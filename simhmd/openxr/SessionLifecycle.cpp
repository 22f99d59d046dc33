/*
 * Holds one session's state and running flag, and hands each change to the announce callback in
 * the order it happens. Created comes first, then Begin, frames, RequestExit and End; the calls
 * that return a result refuse a wrong turn without changing anything. exitRequested_ is never
 * cleared, so a session goes through this once.
 */
#include "simhmd/openxr/SessionLifecycle.h"

namespace simhmd::openxr {

void SessionLifecycle::MoveTo(XrSessionState state) {
  // Stored before the announcement, so a callback that asks State() gets the new state.
  state_ = state;
  announce_(state);
}

void SessionLifecycle::Created() {
  MoveTo(XR_SESSION_STATE_IDLE);
  MoveTo(XR_SESSION_STATE_READY);
}

XrResult SessionLifecycle::Begin() {
  if (running_) return XR_ERROR_SESSION_RUNNING;
  if (state_ != XR_SESSION_STATE_READY) return XR_ERROR_SESSION_NOT_READY;
  running_ = true;
  return XR_SUCCESS;
}

void SessionLifecycle::FrameEnded() {
  // Past the first frame the state is no longer READY, so later frames announce nothing.
  if (!running_ || exitRequested_ || state_ != XR_SESSION_STATE_READY) return;
  MoveTo(XR_SESSION_STATE_SYNCHRONIZED);
  MoveTo(XR_SESSION_STATE_VISIBLE);
  MoveTo(XR_SESSION_STATE_FOCUSED);
}

XrResult SessionLifecycle::RequestExit() {
  if (!running_) return XR_ERROR_SESSION_NOT_RUNNING;
  if (exitRequested_) return XR_SUCCESS;
  exitRequested_ = true;
  // STOPPING may only follow SYNCHRONIZED or a state above it, one step at a time.
  if (state_ == XR_SESSION_STATE_FOCUSED) MoveTo(XR_SESSION_STATE_VISIBLE);
  // READY is included for an exit before any frame has ended: that path is SYNCHRONIZED, STOPPING,
  // while one from FOCUSED is VISIBLE, SYNCHRONIZED, STOPPING.
  if (state_ == XR_SESSION_STATE_VISIBLE || state_ == XR_SESSION_STATE_READY) MoveTo(XR_SESSION_STATE_SYNCHRONIZED);
  MoveTo(XR_SESSION_STATE_STOPPING);
  return XR_SUCCESS;
}

XrResult SessionLifecycle::End() {
  if (!running_) return XR_ERROR_SESSION_NOT_RUNNING;
  if (state_ != XR_SESSION_STATE_STOPPING) return XR_ERROR_SESSION_NOT_STOPPING;
  running_ = false;
  MoveTo(XR_SESSION_STATE_IDLE);
  MoveTo(XR_SESSION_STATE_EXITING);
  return XR_SUCCESS;
}

}  // namespace simhmd::openxr
