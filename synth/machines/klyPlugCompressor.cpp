/*
 * Works on each sample's magnitude, at a scale with the block level divided out, then puts sign
 * and level back.
 */
#include "synth/machines/klyPlugCompressor.h"

#include <cmath>

namespace synth {

klyPlugCompressor::klyPlugCompressor(const MachineBlock& block) : klyMachine(block) {}

void klyPlugCompressor::AdvanceRow() { ApplyNextRow(params_, kParamCount); }

int32_t klyPlugCompressor::Process(float* buffer, int32_t frames, float level) {
  const float threshold = static_cast<float>(params_[kThreshold] / 255.0);
  const float ratio = params_[kRatio] == 0 ? 1.0f : static_cast<float>(params_[kRatio]);
  const float gain = static_cast<float>(params_[kGain] / 255.0 * 20.0);
  for (int32_t i = 0; i < 2 * frames; ++i) {
    const float x = buffer[i] / level;
    float a = std::fabs(x);
    // With threshold 0.5 and ratio 4, a magnitude of 0.9 becomes 0.4 / 4 + 0.5 = 0.6; the curve
    // stays continuous at the threshold.
    if (a > threshold) a = (a - threshold) / ratio + threshold;
    const float sign = x < 0 ? -1.0f : 1.0f;
    buffer[i] = a * gain * sign * level;
  }
  return 1;
}

}  // namespace synth
