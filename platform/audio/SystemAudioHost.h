// Host services for the synthesizer's audio thread on this system: the
// monotonic clock as its counter, sleeping, and the thread's priority and
// floating-point mode.
#pragma once

#include <atomic>
#include <thread>

#include "platform/audio/AudioFault.h"

namespace platform::audio {

class SystemAudioHost final {
 public:
  // `faults` may stall the audio thread once (see AudioFault.h); the other
  // faults belong to the ring.
  explicit SystemAudioHost(const AudioFaultPlan& faults);

  int64_t Counter();
  int64_t CounterFrequency();
  void Sleep(uint32_t milliseconds);
  // Asks for real-time scheduling and carries on at normal priority where
  // refused (said once on stderr); sets denormals-are-zero.
  void PrepareAudioThread();

 private:
  int64_t stallAtNs_ = -1;
  uint32_t stallMilliseconds_ = 0;
  // Sleep also runs on the thread that waits in StopMusic; only the audio
  // thread (the one that was prepared) is stalled.
  std::atomic<std::thread::id> audioThread_{};
  std::atomic<int64_t> threadStartNs_{0};
  std::atomic<bool> stalled_{false};
};

// Sets denormals-are-zero for the calling thread (a no-op where the
// processor has no such mode).
void SetDenormalsAreZero();

}  // namespace platform::audio
