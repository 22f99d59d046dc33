/*
 * Replaces each stereo frame with a mix of the dry signal and its reverb tail. Within a frame the
 * comb outputs are summed, and that sum passes through the all-passes one after another. Both
 * loops step positions_, which carries over from block to block, so their order decides which
 * cells each one touches.
 */
#include "synth/machines/klyPlugFreeverb.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "synth/machines/DspConstants.h"

namespace synth {

namespace {
// Long tails decay into denormal numbers, which are slow on this processor
// family; treating denormal inputs as zero costs nothing audible. The
// setting belongs to the audio thread, where every machine runs.
void TreatDenormalsAsZero() {
#if defined(__SSE__)
  constexpr unsigned kDenormalsAreZero = 0x0040;
  _mm_setcsr(_mm_getcsr() | kDenormalsAreZero);
#endif
}

float Fraction(uint8_t byte) { return static_cast<float>(byte / 255.0); }
}  // namespace

klyPlugFreeverb::klyPlugFreeverb(const MachineBlock& block) : klyMachine(block) {
  for (Channel& channel : channels_) {
    for (int i = 0; i < kCombCount; ++i) channel.comb[i].assign(kCombLengths[i], 0.0f);
    for (int k = 0; k < kAllPassCount; ++k) channel.allPass[k].assign(kCombLengths[k], 0.0f);
  }
}

void klyPlugFreeverb::AdvanceRow() { ApplyNextRow(params_, kParamCount); }

int32_t klyPlugFreeverb::Process(float* buffer, int32_t frames, float level) {
  const float dry = Fraction(params_[kDry]);
  const float wetRoot = Fraction(params_[kWet]);
  // Squaring gives finer control at low settings: byte 128 gives about 0.25, not 0.5.
  const float wet = wetRoot * wetRoot;
  const float damping = Fraction(params_[kDamping]);
  const float undamped = 1.0f - damping;
  const float feedback = Fraction(params_[kRoomSize]);
  const float allPassFeedback = Fraction(params_[kAllPassFeedback]);
  TreatDenormalsAsZero();

  for (int32_t frame = 0; frame < frames; ++frame) {
    float* sample = buffer + 2 * frame;
    // The lines hold samples at unit level, so a change of level also scales the tail already in
    // them. The level must not be zero.
    const float x[2] = {sample[0] / level, sample[1] / level};
    float s[2] = {0.0f, 0.0f};
    for (int i = 0; i < kCombCount; ++i) {
      const int32_t pos = positions_[i];
      for (int c = 0; c < 2; ++c) {
        float& cell = channels_[c].comb[i][pos];
        float& damped = channels_[c].damped[i];
        const float o = cell;
        damped = damped * damping + o * undamped;
        cell = x[c] + damped * feedback + kAntiDenormal;
        s[c] += o;
      }
      positions_[i] = pos + 1 == kCombLengths[i] ? 0 : pos + 1;
    }
    for (int k = 0; k < kAllPassCount; ++k) {
      const int32_t pos = positions_[k];
      for (int c = 0; c < 2; ++c) {
        float& cell = channels_[c].allPass[k][pos];
        const float o = cell;
        const float out = o - s[c];
        cell = s[c] + o * allPassFeedback + kAntiDenormal;
        s[c] = out;
      }
      // Combs 0 to 3 thus move two cells per frame. An odd length such as 1557 still visits every
      // cell and delays by 1557 frames; comb 3, with 1422, uses only the even cells and delays by
      // 711.
      positions_[k] = pos + 1 == kCombLengths[k] ? 0 : pos + 1;
    }
    for (int c = 0; c < 2; ++c) sample[c] = (x[c] * dry + s[c] * wet) * level + kAntiDenormal;
  }
  return 1;
}

}  // namespace synth
