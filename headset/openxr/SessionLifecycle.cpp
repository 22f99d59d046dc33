#include "headset/openxr/SessionLifecycle.h"

namespace headset {

SessionLifecycle::Step SessionLifecycle::OnStateChanged(XrSessionState state) {
  if (finished) return Step::Nothing;
  switch (state) {
    case XR_SESSION_STATE_READY:
      return running ? Step::Nothing : Step::BeginSession;
    case XR_SESSION_STATE_STOPPING:
      return running ? Step::EndSession : Step::Nothing;
    case XR_SESSION_STATE_EXITING:
    case XR_SESSION_STATE_LOSS_PENDING:
      finished = true;
      running = false;
      return Step::EndProgram;
    default:
      return Step::Nothing;
  }
}

void SessionLifecycle::Finish() {
  finished = true;
  running = false;
}

}  // namespace headset
