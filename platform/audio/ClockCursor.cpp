/*
 * Computes the ring position from the elapsed time at each read, so nothing has to tick.
 */
#include "platform/audio/ClockCursor.h"

#include "platform/audio/SoundRing.h"

namespace platform::audio {

void ClockCursor::Start(uint32_t frame) {
  startFrame_ = frame % SoundRing::kFrames;
  startTime_ = Clock::now();
  running_ = true;
}

void ClockCursor::Stop() {
  // Read before running_ is cleared, or the old start frame would come back.
  startFrame_ = Frame();
  running_ = false;
}

uint32_t ClockCursor::Frame() const {
  if (!running_) return startFrame_;
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - startTime_);
  // Started at frame 88000, half a second adds 22050 frames and wraps to 21850.
  uint64_t frames = uint64_t(elapsed.count()) * kFramesPerSecond / 1000000u;
  return uint32_t((startFrame_ + frames) % SoundRing::kFrames);
}

}  // namespace platform::audio
