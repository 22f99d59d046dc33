#include "synth/machines/DspTables.h"

#include <cmath>

#include "synth/machines/DspConstants.h"

namespace synth {

void DspTables::BuildAll(platform::Random& random) {
  BuildSineTable();
  BuildCurveTables();
  BuildNoiseTable(random);
}

void DspTables::BuildSineTable() {
  // 3.14 rather than pi: the table deliberately spans slightly less than a
  // full period, and every oscillator built on it sounds that way.
  constexpr float kAlmostPi = 3.14f;
  for (int j = 0; j < kSineSize; ++j) {
    float t = float(j) * (1.0f / kSineSize);
    sine_[j] = float(std::sin(2.0 * (double(t) * double(kAlmostPi))));
  }
}

void DspTables::BuildNoiseTable(platform::Random& random) {
  noise_.assign(kNoiseSize, 0.0f);
  noiseCursor_ = 0;
  for (float& value : noise_) value = float(random.Next()) / 32767.0f;
}

void DspTables::BuildCurveTables() {
  for (int i = 0; i < kCurveSize; ++i) {
    float x = float(i) * (1.0f / kCurveSize);
    curveA_[i] = uint16_t(int32_t((1.0f - x * x * x) * 65535.0f));
    curveB_[i] = uint16_t(int32_t((1.0 - std::sqrt(std::sqrt(double(x)))) * 65535.0));
  }
}

namespace {

// Float to int32 truncation with the hardware's answer for values out of
// range (the "integer indefinite" 0x80000000) instead of undefined behaviour.
int32_t TruncateToInt32(float x) {
  if (!(x > -2147483648.0f && x < 2147483648.0f)) return INT32_MIN;
  return int32_t(x);
}

}  // namespace

float DspTables::SineLookup(float phase) const {
  float scaled = phase * float(kSineSize);
  int32_t i = TruncateToInt32(scaled);
  float a = sine_[uint32_t(i) & (kSineSize - 1)];
  float b = sine_[uint32_t(i + 1) & (kSineSize - 1)];
  float fraction = scaled - float(i);
  // The interpolation is rounded to single precision once, at the end; three
  // single-precision steps would differ from it in the last bit.
  float value = float(double(a) + (double(b) - double(a)) * double(fraction));
  return value + kAntiDenormal;
}

float DspTables::NextNoise() {
  if (noise_.empty()) return 0.0f;
  noiseCursor_ = (noiseCursor_ + 1) & (kNoiseSize - 1);
  return noise_[noiseCursor_];
}

float DspTables::CurveLookup(float position, uint16_t shape) const {
  float scaled = position * float(kCurveSize);
  // Negative positions wrap to huge unsigned indexes: the curve is over.
  if (!(scaled > -1.0f && scaled < float(kCurveSize))) return 0.0f;
  uint32_t i = uint32_t(int32_t(scaled));
  uint32_t v = ((uint32_t(curveA_[i]) * (65535u - shape)) >> 16) + ((uint32_t(curveB_[i]) * uint32_t(shape)) >> 16);
  return float(double(v) / 65535.0);
}

}  // namespace synth
