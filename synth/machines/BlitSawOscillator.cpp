/*
 * Sums the decaying harmonics of a pulse train in closed form, at a cost per sample that does not
 * grow with their number, then integrates the result with a leak into a sawtooth.
 */
#include "synth/machines/BlitSawOscillator.h"

#include <cmath>

namespace synth {

BlitSawOscillator::BlitSawOscillator() {
  // The integrator's corner sits far below audio, so it only bleeds DC away.
  const float argument = 3.14159265f * 0.0001f;
  const double k = std::atan(argument);
  feedback_ = static_cast<float>(-(1.0 - k) / (1.0 + k));
}

void BlitSawOscillator::Latch(double frequency) {
  frequency_ = static_cast<float>(frequency);
  period_ = static_cast<float>(1.0 / frequency);
  // A period of 100 samples gives N = 51, terms 0 to 50, and harmonic 50 sits at Nyquist with
  // amplitude decay_^50 = rollOff_.
  harmonics_ = static_cast<float>(std::floor(0.5 * period_) + 1.0);
  decay_ = static_cast<float>(std::pow(rollOff_, 1.0 / (0.5 * period_)));
  decayPowN_ = static_cast<float>(std::pow(decay_, harmonics_));
}

float BlitSawOscillator::Tick(double frequency) {
  if (phase_ >= 1.0f) {
    // Keeping the overshoot, rather than zeroing the phase, preserves the average pitch.
    phase_ -= 1.0f;
    Latch(frequency);
  } else if (frequency_ == 0.0f) {
    Latch(frequency);
  }
  const double w = 6.283185307179586 * phase_;
  phase_ += frequency_;

  const double b = decay_;
  const double bN = decayPowN_;
  const double n = harmonics_;
  const double cosW = std::cos(w);
  const double numerator = 1.0 - bN * std::cos(n * w) - b * (cosW - bN * std::cos((n - 1.0) * w));
  const double denominator = (b * (b - 2.0 * cosW) + 1.0) * period_;
  // Term 0 of the sum contributes 1 / period_, so subtracting frequency_ removes the DC.
  const float pulse = static_cast<float>(numerator / denominator - frequency_);

  // feedback_ is negative, so this adds back slightly less than the whole previous output.
  const float output = (pulse + previousPulse_) * inputGain_ - feedback_ * previousOutput_;
  previousPulse_ = pulse;
  previousOutput_ = output;
  return output;
}

}  // namespace synth
