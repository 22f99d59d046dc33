// What the API layers were asked to do, for tests: the names of the calls in
// order, failures made to order, and the length of the texture swap chains the
// runtime hands out. Nothing here changes behaviour unless a test asks.
#pragma once

#include <string>
#include <vector>

namespace simhmd {

class CallJournal {
 public:
  // Records `call` and says whether it should fail this time.
  bool Record(const char* call);
  const std::vector<std::string>& Calls() const { return calls_; }
  // The `nth` call named `call` from now on fails (1 = the next one).
  void FailCall(const char* call, int nth);
  void Clear();

  bool recording = false;
  int swapChainLength = 3;
  // The runtime marks the head pose invalid (keeping the last matrix it wrote).
  bool headPoseInvalid = false;
  // Frame indices the LibOVR-shaped layer was last given.
  long long poseFrameIndex = -1;
  long long submitFrameIndex = -1;

 private:
  std::vector<std::string> calls_;
  std::string failCall_;
  int failCountdown_ = 0;
};

CallJournal& Journal();

}  // namespace simhmd
