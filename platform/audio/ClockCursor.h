// A play cursor that moves with the monotonic clock at the output's frames
// per second: what the ring plays at when no device consumes it.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform::audio {

class ClockCursor {
 public:
  // Starts moving from ring frame `frame` now.
  void Start(uint32_t frame);
  // Stops at the current position.
  void Stop();
  // Ring frame 0 .. 88199.
  uint32_t Frame() const;

 private:
  using Clock = std::chrono::steady_clock;
  bool running_ = false;
  uint32_t startFrame_ = 0;
  Clock::time_point startTime_{};
};

}  // namespace platform::audio
