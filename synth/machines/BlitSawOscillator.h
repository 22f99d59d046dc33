// Band-limited sawtooth: a band-limited pulse train whose harmonics roll off
// by a per-harmonic factor, with its DC removed and then leaky-integrated.
// The pitch is latched once per cycle so a sweep never tears a cycle apart.
#pragma once

namespace synth {

class BlitSawOscillator {
 public:
  BlitSawOscillator();

  // `frequency` in cycles per sample; returns the next output sample.
  float Tick(double frequency);

 private:
  void Latch(double frequency);

  float phase_ = 0.0f;      // cycles, 0 <= phase < 1 after the wrap
  float rollOff_ = 0.5f;    // amplitude left at the harmonic nearest Nyquist
  float frequency_ = 0.0f;  // latched; 0 until the first Tick
  float period_ = 0.0f;     // 1 / frequency_
  float harmonics_ = 0.0f;  // N
  float decay_ = 0.0f;      // b = rollOff^(2f)
  float decayPowN_ = 0.0f;  // b^N
  float previousPulse_ = 0.0f;
  float previousOutput_ = 0.0f;
  float feedback_ = 0.0f;  // -(1 - k) / (1 + k) of the leaky integrator
  float inputGain_ = 0.5f;
};

}  // namespace synth
