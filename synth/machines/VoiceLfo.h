// Unipolar sine LFO that keeps running while its voice is silent, so the
// sweep of a new note continues where the last one left it.
#pragma once

namespace synth {

class VoiceLfo {
 public:
  void SetIncrement(double radiansPerSample) { increment_ = radiansPerSample; }

  // Value in 0..1 for this sample, then one step on.
  float Next();
  // Advances as if Next had been called `samples` times.
  void Skip(int samples) { phase_ += samples * increment_; }
  double phase() const { return phase_; }

 private:
  double phase_ = 0;
  double increment_ = 0;
};

}  // namespace synth
