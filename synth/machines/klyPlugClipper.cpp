/*
 * Amplifies each sample, limits it to plus or minus the threshold and restores the block level.
 */
#include "synth/machines/klyPlugClipper.h"

#include <algorithm>

namespace synth {

klyPlugClipper::klyPlugClipper(const MachineBlock& block) : klyMachine(block) {}

void klyPlugClipper::AdvanceRow() { ApplyNextRow(params_, kParamCount); }

int32_t klyPlugClipper::Process(float* buffer, int32_t frames, float level) {
  // Drive runs from 1 at byte 0 to 11 at byte 255, so it never attenuates.
  const float drive = static_cast<float>(params_[kDrive] / 25.5 + 1.0);
  const float threshold = params_[kThreshold] / 255.0f;
  for (int32_t i = 0; i < 2 * frames; ++i) {
    float y = buffer[i] / level * drive;
    y = std::min(threshold, y);
    y = std::max(-threshold, y);
    buffer[i] = y * level;
  }
  return 1;
}

}  // namespace synth
