// The shared tables every song load builds: a single-cycle sine with an
// interpolating reader, a long run of noise values read one after another,
// and two envelope curves blended by a shape value. One instance belongs to
// the Synthesizer; machines reach it through MachineBlock::tables.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Random.h"

namespace synth {

class DspTables {
 public:
  static constexpr int kSineSize = 2048;
  static constexpr int kNoiseSize = 1 << 20;
  static constexpr int kCurveSize = 2048;

  // Builds all three in the order a song load does: sine, curves, noise.
  void BuildAll(platform::Random& random);

  void BuildSineTable();
  // Draws kNoiseSize values from `random`.
  void BuildNoiseTable(platform::Random& random);
  void BuildCurveTables();

  // Linear interpolation into the sine table; `phase` is in cycles and is
  // wrapped by the index mask, so callers need not wrap it.
  float SineLookup(float phase) const;
  // Next value of the noise walk, 0..1. The first value after a build is
  // entry 1. Returns 0 when the table has not been built.
  float NextNoise();
  // Envelope value 0..1 at `position` (0 up to 1, then the curve is over
  // and the result is 0) for a 16-bit blend between curve A (shape 0) and
  // curve B (shape 65535).
  float CurveLookup(float position, uint16_t shape) const;

  const std::array<float, kSineSize>& Sine() const { return sine_; }
  const std::vector<float>& Noise() const { return noise_; }
  const std::array<uint16_t, kCurveSize>& CurveA() const { return curveA_; }
  const std::array<uint16_t, kCurveSize>& CurveB() const { return curveB_; }
  uint32_t NoiseCursor() const { return noiseCursor_; }

 private:
  std::array<float, kSineSize> sine_{};
  std::vector<float> noise_;
  uint32_t noiseCursor_ = 0;
  std::array<uint16_t, kCurveSize> curveA_{};
  std::array<uint16_t, kCurveSize> curveB_{};
};

}  // namespace synth
