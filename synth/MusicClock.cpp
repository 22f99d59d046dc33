#include "synth/MusicClock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace synth {
namespace {
// Sound written at the start of the thread is heard one ring length later.
constexpr int32_t kRingMilliseconds = 2000;
constexpr int32_t kResyncMilliseconds = 500;
}  // namespace

void MusicClock::Start(int64_t counter) {
  counterOrigin_ = counter;
  elapsedSeconds_ = 0.0;
  clockOffset_ = 0;
}

uint32_t MusicClock::Read(int32_t heardFrame, int32_t startFrame, AudioHost& host) {
  int32_t audio = int32_t(float(heardFrame) / 44.1f);
  // 0 for a run from the beginning.
  const int32_t startMs = int32_t(float(startFrame) / 44.1f);
  if (audio <= startMs) return uint32_t(startMs);

  int64_t now = host.Counter();
  int64_t frequency = std::max<int64_t>(host.CounterFrequency(), 1);
  elapsedSeconds_ += double(now - counterOrigin_) / double(frequency);
  counterOrigin_ = now;

  double raw = elapsedSeconds_ * 1000.0 - kRingMilliseconds + startMs + clockOffset_;
  int32_t t = raw > startMs ? int32_t(std::trunc(raw)) : startMs;
  if (std::abs(int64_t(t) - audio) > kResyncMilliseconds) clockOffset_ += audio - t;
  return uint32_t(t);
}

}  // namespace synth
