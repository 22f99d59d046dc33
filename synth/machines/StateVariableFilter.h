// Two-pole state-variable filter, one per filtered channel or band.
// Single precision throughout, with the anti-denormal offset at each step.
#pragma once

namespace synth {

struct StateVariableFilter {
  enum Mode : int { kBypass = 0, kLowPass = 1, kHighPass = 2, kBandPass = 3, kNotch = 4 };

  float f = 0;  // frequency coefficient
  float q = 0;  // damping coefficient
  float low = 0;
  float high = 0;
  float band = 0;
  float notch = 0;

  StateVariableFilter() { Reset(); }

  // Clears the state; the coefficients stay.
  void Reset();
  // cutoff 0..44100 (44100 gives f = 1), resonance 0..1.
  void SetCoefficients(float cutoff, float resonance);
  // One sample. Mode 0 returns the input and leaves the state untouched;
  // modes 1..4 return low, high, band, notch. Modes above 4 come straight
  // from song bytes and have no meaning: they act as mode 0.
  float Step(float input, int mode);
};

}  // namespace synth
