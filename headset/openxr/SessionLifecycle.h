// What demo_openxr does in answer to the runtime's session states. The
// runtime decides when the session runs; the program only follows, so the
// show's clock and music never wait for it.
#pragma once

#include "headset/openxr/XrHeaders.h"

namespace headset {

class SessionLifecycle {
 public:
  enum class Step { Nothing, BeginSession, EndSession, EndProgram };

  // The step a state change calls for. READY begins the session, STOPPING
  // ends it whether or not we asked, EXITING and LOSS_PENDING end the program.
  Step OnStateChanged(XrSessionState state);
  // The program ends now: the instance or session is lost, or an exit was
  // asked for with no running session to wind down.
  void Finish();
  // Results of the steps taken.
  void SessionBegan() { running_ = true; }
  void SessionEnded() { running_ = false; }

  // Frames may be waited for, begun and ended.
  bool Running() const { return running_ && !finished_; }
  bool Finished() const { return finished_; }

 private:
  bool running_ = false;
  bool finished_ = false;
};

}  // namespace headset
