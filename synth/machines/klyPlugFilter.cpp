/*
 * Rows update the parameter bytes and, when needed, the coefficients; each block then steps the
 * interleaved samples in place, even ones through the left filter and odd ones through the right.
 */
#include "synth/machines/klyPlugFilter.h"

namespace synth {

klyPlugFilter::klyPlugFilter(const MachineBlock& block) : klyMachine(block) {}

void klyPlugFilter::AdvanceRow() {
  const uint64_t written = ApplyNextRow(params_, kParamCount);
  // A row that only switches the mode keeps the running coefficients.
  if (!(written & ((1u << kCutoff) | (1u << kResonance)))) return;
  // Byte 255 gives a cutoff of 44100 and a resonance of 1.
  left_.SetCoefficients(static_cast<float>(params_[kCutoff] * 172.94117647058823),
                        static_cast<float>(params_[kResonance] / 255.0));
  right_.f = left_.f;
  right_.q = left_.q;
}

int32_t klyPlugFilter::Process(float* buffer, int32_t frames, float level) {
  const int mode = params_[kMode];
  for (int32_t i = 0; i < frames; ++i) {
    buffer[2 * i] = left_.Step(buffer[2 * i], mode);
    buffer[2 * i + 1] = right_.Step(buffer[2 * i + 1], mode);
  }
  return 1;
}

}  // namespace synth
