// Second-order filter in direct form I, single precision. The wave synth
// redesigns it on every sample because its cutoff moves with two envelopes
// and an LFO; the coefficients are therefore cheap to compute and the state
// is kept apart from them so a redesign never disturbs the signal history.
#pragma once

namespace synth {

struct BiquadCoefficients {
  float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

class BiquadFilter {
 public:
  enum Type {
    kNone = 0,
    kLowPass = 1,
    kHighPass = 2,
    kBandPassSkirt = 3,  // constant skirt gain, peak gain = Q
    kBandPassPeak = 4,   // constant 0 dB peak gain
    kNotch = 5,
    kAllPass = 6,
  };

  // Coefficients for one of the six types at frequency hz and quality q.
  // Types outside 1..6 design a filter that outputs silence, and q <= 0 is
  // raised to a tiny positive value so no coefficient becomes infinite.
  static BiquadCoefficients Coefficients(int type, float hz, float q);

  void Design(int type, float hz, float q) { coefficients_ = Coefficients(type, hz, q); }
  void SetCoefficients(const BiquadCoefficients& c) { coefficients_ = c; }
  const BiquadCoefficients& coefficients() const { return coefficients_; }

  // One input sample in, one output sample out.
  float Run(float x) {
    const BiquadCoefficients& c = coefficients_;
    float y = c.b0 * x + c.b1 * x1_ + c.b2 * x2_ - c.a1 * y1_ - c.a2 * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

  // Forgets coefficients and history alike, as a new note does.
  void Clear() { *this = BiquadFilter(); }

 private:
  BiquadCoefficients coefficients_;
  float y1_ = 0, y2_ = 0, x1_ = 0, x2_ = 0;
};

}  // namespace synth
