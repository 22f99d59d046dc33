/*
 * Runs both channels of each frame through parallel feedback combs and adds the scaled sum to the
 * dry signal. CombStep advances its comb's index on each call, so the order of the calls decides
 * which cells a channel reads.
 */
#include "synth/machines/klyPlugReverb.h"

#include <cmath>

namespace synth {

klyPlugReverb::klyPlugReverb(const MachineBlock& block) : klyMachine(block) {
  for (int j = 0; j < kCombCount; ++j) lines_[j].assign(kCombLengths[j], 0.0f);
}

void klyPlugReverb::AdvanceRow() { ApplyNextRow(params_, kParamCount); }

float klyPlugReverb::CombStep(int comb, float input, float feedback, float blend) {
  std::vector<float>& line = lines_[comb];
  int32_t& index = indexes_[comb];
  const float x = input + 1e-24f;
  const float delayed = line[index];
  line[index] = feedback * delayed + x;
  line[index] += 1e-24f;
  // Two steps pass per frame. In a line of 1116 a channel meets its own cell again after 558
  // frames; in one of 1139 a left sample comes back on the right 569 frames later.
  index = (index + 1) % kCombLengths[comb];
  return (1.0f - blend) * x + delayed * blend + 1e-24f;
}

int32_t klyPlugReverb::Process(float* buffer, int32_t frames, float level) {
  const float dry = static_cast<float>(params_[kDry] / 255.0);
  const float wet = static_cast<float>(params_[kWet] / 255.0);
  // Runs from 0.73 to 0.98; staying below 1 makes the echoes die away.
  const float feedback = static_cast<float>(params_[kFeedback] / 255.0 * 0.25 + 0.73f);
  const float blend = static_cast<float>(params_[kCombBlend] / 255.0);
  for (int32_t i = 0; i < frames; ++i) {
    float* frame = buffer + 2 * i;
    // One not-a-number would circulate in the lines forever; drop it at the door.
    for (int ch = 0; ch < 2; ++ch)
      if (std::isnan(frame[ch])) frame[ch] = 0.0f;
    float sumL = 0.0f;
    float sumR = 0.0f;
    for (int j = 0; j < kCombCount; ++j) {
      sumL += CombStep(j, frame[0], feedback, blend);
      sumR += CombStep(j, frame[1], feedback, blend);
    }
    frame[0] = (sumL + 1e-24f) * wet + dry * frame[0];
    frame[1] = (sumR + 1e-24f) * wet + dry * frame[1];
  }
  return 1;
}

}  // namespace synth
