/*
 * Sends each channel through its own ring once per frame. Step reads the oldest sample, mixes the
 * output, overwrites that slot and moves on, so the slot comes round again after the channel's
 * length in frames.
 */
#include "synth/machines/klyPlugDelay.h"

#include "synth/machines/DspConstants.h"

namespace synth {

klyPlugDelay::klyPlugDelay(const MachineBlock& block) : klyMachine(block) {}

void klyPlugDelay::AdvanceRow() { ApplyNextRow(params_, kParamCount); }

float klyPlugDelay::Step(Line& line, float x, double dry, double wet, double feedback, int32_t length) {
  const float d = line.samples[line.index];
  const float out = static_cast<float>(dry * x + wet * d) + kAntiDenormal;
  // Feedback takes the raw delayed sample and the unscaled input, so the dry and wet settings
  // change what is heard but not how the echoes decay.
  line.samples[line.index] = static_cast<float>(feedback * d + x);
  line.samples[line.index] += kAntiDenormal;
  // A length byte of 0 would divide by zero; it keeps the index on slot 0,
  // a one-frame line, so the read never leaves the buffer.
  line.index = length > 0 ? (line.index + 1) % length : 0;
  return out;
}

int32_t klyPlugDelay::Process(float* buffer, int32_t frames, float level) {
  const double dryL = params_[kDryLeft] / 255.0, dryR = params_[kDryRight] / 255.0;
  const double wetL = params_[kWetLeft] / 255.0, wetR = params_[kWetRight] / 255.0;
  const double fbL = params_[kFeedbackLeft] / 255.0, fbR = params_[kFeedbackRight] / 255.0;
  // The largest byte gives 255 * 340 = 86700 frames, which fits inside kLineFrames.
  const int32_t lengthL = params_[kLengthLeft] * kFramesPerLengthStep;
  const int32_t lengthR = params_[kLengthRight] * kFramesPerLengthStep;
  for (int32_t i = 0; i < frames; ++i) {
    buffer[2 * i] = Step(left_, buffer[2 * i], dryL, wetL, fbL, lengthL);
    buffer[2 * i + 1] = Step(right_, buffer[2 * i + 1], dryR, wetR, fbR, lengthR);
  }
  return 1;
}

}  // namespace synth
