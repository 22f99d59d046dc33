/*
 * Turns the runtime's state changes into the step the session must take next; once finished_ is
 * set, further changes ask for nothing.
 */
#include "headset/openxr/SessionLifecycle.h"

namespace headset {

SessionLifecycle::Step SessionLifecycle::OnStateChanged(XrSessionState state) {
  if (finished_) return Step::Nothing;
  switch (state) {
    case XR_SESSION_STATE_READY:
      // running_ is left alone here, since the caller's xrBeginSession may still fail.
      return running_ ? Step::Nothing : Step::BeginSession;
    case XR_SESSION_STATE_STOPPING:
      return running_ ? Step::EndSession : Step::Nothing;
    case XR_SESSION_STATE_EXITING:
    case XR_SESSION_STATE_LOSS_PENDING:
      finished_ = true;
      running_ = false;
      return Step::EndProgram;
    default:
      return Step::Nothing;
  }
}

void SessionLifecycle::Finish() {
  finished_ = true;
  running_ = false;
}

}  // namespace headset
