#include "synth/machines/klyPlugEnsemble.h"
#include "synth/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace synth {

klyPlugEnsemble::klyPlugEnsemble(const MachineBlock& block) : klyMachine(block) {}

void klyPlugEnsemble::AdvanceRow() { ApplyNextRow(params_, kParamCount); }

int32_t klyPlugEnsemble::Process(float* buffer, int32_t frames, float level) {
  constexpr int32_t kN = EnsembleLine::kFrames;
  const float dry = params_[kDry] / 255.0f;
  const float wet = params_[kWet] / 255.0f;
  const float base = params_[kBaseDelay] / 255.0f;
  const float depth = params_[kDepth] / 255.0f;
  const float feedback = params_[kFeedback] / 255.0f;
  const float rate = static_cast<float>(params_[kRate] / 255.0 / kSampleRate * 10.0);
  const float offset = static_cast<float>((params_[kStereoOffset] - 1) / 255.0 * 3.14 * 0.5);
  const int lines = std::min<int>(params_[kLines], kMaxLines);

  // A line's base delay, clamped at 0: short base settings would give the
  // later lines a negative delay, which would read ahead of the write head.
  float baseDelay[kMaxLines];
  for (int k = 0; k < lines; ++k) baseDelay[k] = std::max(0.0f, (base - k / 100.0f) * 14112.0f);

  for (int32_t i = 0; i < 2 * frames; ++i) {
    const int c = i & 1;
    const double phaseOffset = c ? offset : 0.0;
    const float x = buffer[i];
    float acc = 0.0f;
    // Lines of a channel normally share one phase; the sine is reused then.
    double sinePhase = 0, sine = 0;
    bool haveSine = false;
    for (int k = 0; k < lines; ++k) {
      EnsembleLine& line = lines_[2 * k + c];
      const float d = baseDelay[k];
      const float m = d * depth;
      line.phase += rate;
      if (!haveSine || line.phase != sinePhase) {
        sinePhase = line.phase;
        sine = std::sin(sinePhase + phaseOffset);
        haveSine = true;
      }
      const float delay = static_cast<float>(sine * m + 1.0 + d);
      const int32_t whole = std::clamp(static_cast<int32_t>(std::floor(delay)), 0, kN - 1);
      // So each index needs at most one wrap.
      int32_t older = line.write - whole;
      if (older < 0) older += kN;
      const int32_t newer = older + 1 == kN ? 0 : older + 1;
      const float s0 = line.samples[older];
      const float s1 = line.samples[newer];
      const float y = (s1 - s0) * (delay - static_cast<float>(whole)) + s0;
      const float out = y * wet + x * dry;
      line.samples[line.write] = out * feedback + x;
      line.write = line.write + 1 == kN ? 0 : line.write + 1;
      acc += out;
    }
    buffer[i] = acc;
  }
  return 1;
}

}  // namespace synth
