#include "synth/machines/klyPlugFoldback.h"

#include <cmath>

namespace synth {

klyPlugFoldback::klyPlugFoldback(const MachineBlock& block) : klyMachine(block) {}

void klyPlugFoldback::AdvanceRow() { ApplyNextRow(params_, kParamCount); }

float klyPlugFoldback::Fold(float x, float t, float g) {
  // A zero threshold leaves no range to fold into (the remainder by 2t is
  // undefined): everything collapses onto it, i.e. silence.
  if (t <= 0.0f) return 0.0f;
  if (x > t) {
    const float r = static_cast<float>(std::fmod((static_cast<double>(x) - t) * g, 2.0 * t)) * g;
    return std::fabs(t - r);
  }
  if (x < -t) {
    const float r = static_cast<float>(std::fmod((-static_cast<double>(x) - t) * g, 2.0 * t)) * g;
    return -std::fabs(t - r);
  }
  return x;
}

int32_t klyPlugFoldback::Process(float* buffer, int32_t frames, float level) {
  const float drive = params_[kDrive] / 2.55f + 1.0f;
  const float threshold = params_[kThreshold] / 255.0f;
  const float foldGain = params_[kFoldGain] / 255.0f;
  for (int32_t i = 0; i < 2 * frames; ++i) buffer[i] = Fold(buffer[i] / level * drive, threshold, foldGain) * level;
  return 1;
}

}  // namespace synth
