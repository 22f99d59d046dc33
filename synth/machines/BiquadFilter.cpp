/*
 * Turns a filter type, frequency and Q into the five normalized coefficients that Run applies to
 * its input and output history, all derived from one angle's sine and cosine.
 */
#include "synth/machines/BiquadFilter.h"
#include "synth/SampleRate.h"

#include <cmath>

namespace synth {

namespace {
// A Q of exactly 0 would divide by zero in the bandwidth term.
constexpr float kSmallestQ = 1e-3f;
}  // namespace

BiquadCoefficients BiquadFilter::Coefficients(int type, float hz, float q) {
  if (type < kLowPass || type > kAllPass) return {};
  // The negated test also catches a NaN q.
  if (!(q > kSmallestQ)) q = kSmallestQ;
  // One rounding to single precision for the whole product and quotient.
  const float w = static_cast<float>(static_cast<double>(hz) * 6.2831854820251465 / kSampleRate);
  const float s = static_cast<float>(std::sin(static_cast<double>(w)));
  const float k = static_cast<float>(std::cos(static_cast<double>(w)));
  const float alpha = s / (2.0f * q);
  float b0 = 0, b1 = 0, b2 = 0;
  switch (type) {
    case kLowPass:
      b0 = b2 = (1.0f - k) / 2.0f;
      b1 = 1.0f - k;
      break;
    case kHighPass:
      b0 = b2 = (1.0f + k) / 2.0f;
      b1 = -(1.0f + k);
      break;
    case kBandPassSkirt:
      // s / 2 equals q * alpha, which makes the gain at hz equal q.
      b0 = s / 2.0f;
      b2 = -s / 2.0f;
      break;
    case kBandPassPeak:
      b0 = alpha;
      b2 = -alpha;
      break;
    case kNotch:
      b0 = 1.0f;
      b1 = -2.0f * k;
      b2 = 1.0f;
      break;
    case kAllPass:
      // The numerator is the denominator reversed, so magnitudes stay and only the phase changes.
      b0 = 1.0f - alpha;
      b1 = -2.0f * k;
      b2 = 1.0f + alpha;
      break;
  }
  const float a0 = 1.0f + alpha;
  const float a1 = -2.0f * k;
  const float a2 = 1.0f - alpha;
  // Run has no a0 term, so it is divided out here: a low pass with s = 1, k = 0 and q = 0.5 has
  // alpha 1 and b0 = 0.5 / 2 = 0.25.
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

}  // namespace synth
