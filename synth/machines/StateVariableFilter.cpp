/*
 * Derives the coefficients from cutoff and resonance, then advances the filter state by one sample
 * per Step.
 */
#include "synth/machines/StateVariableFilter.h"

#include <cmath>

#include "synth/machines/DspConstants.h"

namespace synth {

void StateVariableFilter::Reset() {
  low = 0;
  high = 0;
  band = 0;
}

void StateVariableFilter::SetCoefficients(float cutoff, float resonance) {
  constexpr float kPiOver88200 = 3.5618966e-05f;
  // A cutoff of 22050 gives the sine of a quarter pi, about 0.707.
  f = float(std::sin(double(kPiOver88200 * cutoff))) + kAntiDenormal;
  q = (1.0f - resonance) + kAntiDenormal;
}

float StateVariableFilter::Step(float input, int mode) {
  if (mode <= kBypass || mode > kNotch) return input;
  // Order matters: low uses the previous band, high the new low, and band the new high.
  low = f * band + low + kAntiDenormal;
  high = (input + kAntiDenormal) * q - low - q * band + kAntiDenormal;
  band = high * f + band + kAntiDenormal;
  notch = high + low + kAntiDenormal;
  switch (mode) {
    case kLowPass:
      return low;
    case kHighPass:
      return high;
    case kBandPass:
      return band;
    default:
      return notch;
  }
}

}  // namespace synth
