#include "synth/machines/Grain.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {
// floor() as an integer, kept in a range where the conversion is defined
// even for a head that ran far off a malformed loop.
int64_t WholeFrames(float position) {
  return static_cast<int64_t>(std::clamp(std::floor(static_cast<double>(position)), -1e15, 1e15));
}
}  // namespace

void Grain::SetPan(float value) {
  pan = value;
  leftGain = std::sqrt(std::max(0.0f, 1.0f - value));
  rightGain = std::sqrt(std::max(0.0f, value));
}

float Grain::Read(const int16_t* wave, int64_t length) const {
  const int64_t i = WholeFrames(position);
  const int64_t ia = std::clamp<int64_t>(i, 0, length - 1);
  const int64_t ib = std::clamp<int64_t>(i + 1, 0, length - 1);
  const float a = wave[ia] * gain / 32766.0f;
  const float b = wave[ib] * gain / 32766.0f;
  return (b - a) * (position - static_cast<float>(i)) + a;
}

void Grain::Move(const GrainLoop& loop, int64_t length) {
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

}  // namespace synth
