// One grain of the granular sampler: a read head moving through the wave at
// its own speed and direction, with a gain, a pan and an envelope counter.
#pragma once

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
  float step = 1;       // frames per output sample
  uint32_t counter = 0; // grain envelope position
  // sqrt(1 - pan) and sqrt(pan), fixed for the grain's life.
  float leftGain = 0, rightGain = 0;

  void SetPan(float value);
  // Interpolated wave value at the read head, scaled by the grain gain.
  // Reads are clamped into the wave, whatever the position.
  float Read(const int16_t* wave, int64_t length) const;
  // Moves the head one sample and applies the loop rule; without a loop the
  // grain ends at the first or the last but one sample.
  void Move(const GrainLoop& loop, int64_t length);
};

}  // namespace synth
