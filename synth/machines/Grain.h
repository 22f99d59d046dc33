// One grain of the granular sampler: a read head moving through the wave at
// its own speed and direction, with a gain, a pan and an envelope counter.
// Read and Move run per grain and sample, so they live here to be inlined.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace synth {

// How grains treat the song's loop points.
struct GrainLoop {
  // Mode 3 plays like mode 0.
  enum Mode : uint8_t { kNone = 0, kForward = 1, kBackAndForth = 2 };
  uint8_t mode = kNone;
  uint32_t start = 0;
  uint32_t end = 0;
};

struct Grain {
  bool active = false;
  float position = 0;   // frames into the wave
  float direction = 1;  // +1 or -1
  float pan = 0.5f;     // 0 left .. 1 right
  float gain = 0;
  float step = 1;        // frames per output sample
  uint32_t counter = 0;  // grain envelope position
  // sqrt(1 - pan) and sqrt(pan), fixed for the grain's life.
  float leftGain = 0, rightGain = 0;

  void SetPan(float value);

  // Interpolated wave value at the read head, scaled by the grain gain.
  // Reads are clamped into the wave, whatever the position.
  float Read(const int16_t* wave, int64_t length) const {
    const int64_t i = WholeFrames(position);
    const int64_t ia = std::clamp<int64_t>(i, 0, length - 1);
    const int64_t ib = std::clamp<int64_t>(i + 1, 0, length - 1);
    const float a = wave[ia] * gain / 32766.0f;
    const float b = wave[ib] * gain / 32766.0f;
    return (b - a) * (position - static_cast<float>(i)) + a;
  }

  // Moves the head one sample and applies the loop rule; without a loop the
  // grain ends at the first or the last but one sample.
  void Move(const GrainLoop& loop, int64_t length) {
    position += direction * step;
    const int64_t j = WholeFrames(position);
    switch (loop.mode) {
      case GrainLoop::kForward:
        if (j <= int64_t(loop.start) && direction < 0)
          position = static_cast<float>(loop.end);
        else if (j >= int64_t(loop.end))
          position = static_cast<float>(loop.start);
        break;
      case GrainLoop::kBackAndForth:
        if (j <= int64_t(loop.start)) {
          direction = 1;
          position = static_cast<float>(loop.start);
        } else if (j >= int64_t(loop.end)) {
          direction = -1;
          position = static_cast<float>(loop.end);
        }
        break;
      default:
        if (j <= 0 || j >= length - 1) active = false;
        break;
    }
  }

 private:
  // floor() as an integer, kept in a range where the conversion is defined
  // even for a head that ran far off a malformed loop.
  static int64_t WholeFrames(float position) {
    return static_cast<int64_t>(std::clamp(std::floor(static_cast<double>(position)), -1e15, 1e15));
  }
};

}  // namespace synth
