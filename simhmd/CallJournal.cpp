#include "simhmd/CallJournal.h"

namespace simhmd {

bool CallJournal::Record(const char* call) {
  // Off unless a test turns it on: a run's frame loop must not allocate.
  if (recording) calls_.emplace_back(call);
  if (failCountdown_ > 0 && failCall_ == call && --failCountdown_ == 0) {
    failCall_.clear();
    return true;
  }
  return false;
}

void CallJournal::FailCall(const char* call, int nth) {
  failCall_ = call;
  failCountdown_ = nth;
}

void CallJournal::Clear() {
  calls_.clear();
  failCall_.clear();
  failCountdown_ = 0;
  swapChainLength = 3;
  recording = false;
  headPoseInvalid = false;
  poseFrameIndex = submitFrameIndex = -1;
}

CallJournal& Journal() {
  static CallJournal journal;
  return journal;
}

}  // namespace simhmd
