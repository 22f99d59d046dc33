#include "synth/MusicClock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "synth/SampleRate.h"

namespace synth {
namespace {
// Sound written at the start of the thread is heard one ring length later.
constexpr int32_t kRingMilliseconds = int32_t(AudioRing::kFrames) * 1000 / kSampleRate;
constexpr int32_t kResyncMilliseconds = 500;
// Exactly the 44.1f the clock has always divided by: readings stay the same.
constexpr float kFramesPerMillisecond = float(kSampleRate) / 1000.0f;
}  // namespace

float MusicSeconds(uint32_t milliseconds) { return static_cast<float>(milliseconds) / 1000.0f; }

void MusicClock::Start(int64_t counter) {
  counterOrigin_ = counter;
  elapsedSeconds_ = 0.0;
  clockOffset_ = 0;
  lastWriteCounter_ = counter;
  writerStuck_ = false;
}

uint32_t MusicClock::Read(int32_t heardFrame, int32_t writtenFrame, int32_t startFrame, AudioHost& host) {
  const int64_t now = host.Counter();
  const int64_t frequency = std::max<int64_t>(host.CounterFrequency(), 1);
  if (writtenFrame != lastWritten_) {
    lastWritten_ = writtenFrame;
    lastWriteCounter_ = now;
  }
  writerStuck_ = double(now - lastWriteCounter_) / double(frequency) > kStuckSeconds;

  int32_t audio = int32_t(float(heardFrame) / kFramesPerMillisecond);
  // 0 for a run from the beginning.
  const int32_t startMs = int32_t(float(startFrame) / kFramesPerMillisecond);
  // A thread stuck before the first frame was heard does not hold the clock
  // at the start either.
  if (audio <= startMs && !writerStuck_) return uint32_t(startMs);

  elapsedSeconds_ += double(now - counterOrigin_) / double(frequency);
  counterOrigin_ = now;

  double raw = elapsedSeconds_ * 1000.0 - kRingMilliseconds + startMs + clockOffset_;
  int32_t t = raw > startMs ? int32_t(std::trunc(raw)) : startMs;
  if (!writerStuck_ && std::abs(int64_t(t) - audio) > kResyncMilliseconds) clockOffset_ += audio - t;
  return uint32_t(t);
}

}  // namespace synth
