/*
 * Runs every sample through the low, mid and high stages in turn. Row changes recompute a filter's
 * coefficients only when its cutoff or resonance was written, while gains are turned into stages
 * at the start of each block.
 */
#include "synth/machines/klyPlugEqualizer.h"
#include "synth/SampleRate.h"

namespace synth {

namespace {
constexpr uint8_t kNeutralGain = 128;

// Bit n of the mask stands for parameter n, so the low band tests bits 3 and 4.
bool Wrote(uint64_t written, int a, int b) { return written & ((uint64_t(1) << a) | (uint64_t(1) << b)); }
}  // namespace

klyPlugEqualizer::klyPlugEqualizer(const MachineBlock& block) : klyMachine(block) {}

void klyPlugEqualizer::AdvanceRow() {
  const uint64_t written = ApplyNextRow(params_, kParamCount);
  if (Wrote(written, kLowCutoff, kLowResonance))
    low_.SetCoefficients(params_[kLowCutoff] * 2.0f, params_[kLowResonance] / 255.0f);
  if (Wrote(written, kMidCutoff, kMidResonance))
    mid_.SetCoefficients(params_[kMidCutoff] / 255.0f * float(kSampleRate), params_[kMidResonance] / 255.0f);
  if (Wrote(written, kHighCutoff, kHighResonance))
    high_.SetCoefficients(params_[kHighCutoff] / 255.0f * float(kSampleRate), params_[kHighResonance] / 255.0f);
}

klyPlugEqualizer::Stage klyPlugEqualizer::MakeStage(uint8_t gain, int boostMode, int cutMode) {
  Stage stage;
  stage.boosting = gain > kNeutralGain;
  // Gain 255 gives a band multiplier of 20, and 129 about 0.16.
  stage.boost = (gain - kNeutralGain) / 127.0f * 20.0f;
  stage.cut = gain * 0.0078125f;
  stage.boostMode = boostMode;
  stage.cutMode = cutMode;
  return stage;
}

float klyPlugEqualizer::Run(StateVariableFilter& filter, const Stage& stage, float v) {
  if (stage.boosting) return filter.Step(v, stage.boostMode) * stage.boost + v;
  const float o = filter.Step(v, stage.cutMode);
  // At neutral gain cut is 1 and the input returns unchanged; at 64 it is halfway; at 0 only the
  // filter output remains, which lacks the band. The filter still steps at neutral, so its state
  // stays current.
  return stage.cut * (v - o) + o;
}

int32_t klyPlugEqualizer::Process(float* buffer, int32_t frames, float level) {
  using Mode = StateVariableFilter::Mode;
  const Stage low = MakeStage(params_[kLowGain], Mode::kLowPass, Mode::kHighPass);
  const Stage mid = MakeStage(params_[kMidGain], Mode::kBandPass, Mode::kNotch);
  const Stage high = MakeStage(params_[kHighGain], Mode::kHighPass, Mode::kLowPass);
  for (int32_t i = 0; i < 2 * frames; ++i) buffer[i] = Run(high_, high, Run(mid_, mid, Run(low_, low, buffer[i])));
  return 1;
}

}  // namespace synth
