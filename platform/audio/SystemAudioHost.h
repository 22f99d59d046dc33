// Host services for the synthesizer's audio thread on this system: the
// monotonic clock as its counter, sleeping, and the thread's priority and
// floating-point mode.
#pragma once

#include "synth/AudioRing.h"

namespace platform::audio {

class SystemAudioHost final : public synth::AudioHost {
 public:
  int64_t Counter() override;
  int64_t CounterFrequency() override;
  void Sleep(uint32_t milliseconds) override;
  // Asks for real-time scheduling and carries on at normal priority where
  // refused (said once on stderr); sets denormals-are-zero.
  void PrepareAudioThread() override;
};

// Sets denormals-are-zero for the calling thread (a no-op where the
// processor has no such mode).
void SetDenormalsAreZero();

}  // namespace platform::audio
