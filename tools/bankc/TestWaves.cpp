#include "tools/bankc/TestWaves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "synth/SampleRate.h"

namespace bankc {

namespace {

constexpr uint32_t kRate = synth::kSampleRate;
constexpr uint32_t kFadeIn = 441;  // 10 ms before the loop
constexpr uint32_t kLoop = kRate;  // one second: partials on a 1 Hz grid repeat exactly
constexpr uint32_t kGuard = 2;     // interpolation reads one sample past the loop end
constexpr double kPeak = 0.89;     // of full scale
constexpr double kTwoPi = 6.283185307179586;

struct Partial {
  double hz;  // whole hertz, so it repeats within the loop
  double amplitude;
  double phase;
};

// Small fixed generator so the bank is the same on every machine.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  double Uniform() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ / 4294967296.0;
  }

 private:
  uint32_t state_;
};

// Sums the partials with one rotating phasor each (no sine per sample) and
// scales the result to the peak.
std::vector<int16_t> Render(const std::vector<Partial>& partials) {
  const uint32_t length = kFadeIn + kLoop + kGuard;
  std::vector<double> sum(length, 0.0);
  for (const Partial& p : partials) {
    const double c = std::cos(kTwoPi * p.hz / kRate), s = std::sin(kTwoPi * p.hz / kRate);
    double re = p.amplitude * std::cos(p.phase), im = p.amplitude * std::sin(p.phase);
    for (uint32_t i = 0; i < length; ++i) {
      sum[i] += im;
      const double next = re * c - im * s;
      im = re * s + im * c;
      re = next;
      if ((i & 1023) == 1023) {  // keep rounding from drifting the amplitude
        const double scale = p.amplitude / std::hypot(re, im);
        re *= scale;
        im *= scale;
      }
    }
  }
  double peak = 1e-9;
  for (double v : sum) peak = std::max(peak, std::fabs(v));
  std::vector<int16_t> out(length);
  for (uint32_t i = 0; i < length; ++i) {
    const double fade = i < kFadeIn ? double(i) / kFadeIn : 1.0;
    out[i] = int16_t(std::lround(sum[i] / peak * kPeak * 32767.0 * fade));
  }
  return out;
}

double FormantGain(double hz) {
  struct Formant {
    double centre, width, level;
  };
  const Formant formants[] = {{730, 90, 1.0}, {1090, 110, 0.5}, {2440, 170, 0.18}};
  double gain = 0;
  for (const Formant& f : formants) gain += f.level / (1.0 + std::pow((hz - f.centre) / f.width, 2));
  return gain;
}

BankWave Wave(const char* name, uint16_t rootKey, std::vector<int16_t> samples) {
  BankWave w;
  w.name = name;
  w.rootKey = rootKey;
  w.samples = std::move(samples);
  w.loopStart = kFadeIn;
  w.loopEnd = kFadeIn + kLoop;
  return w;
}

std::vector<Partial> Voice(Lcg& rng) {
  std::vector<Partial> parts;
  for (double detune : {0.0, 1.0, -1.0}) {  // three singers, a hertz apart
    const double f0 = 262 + detune;
    for (int k = 1; k * f0 < 9000; ++k)
      parts.push_back({k * f0, FormantGain(k * f0) / std::pow(k, 0.6), rng.Uniform() * kTwoPi});
  }
  return parts;
}

std::vector<Partial> Glass(Lcg& rng) {
  const double f0 = 523;
  const double ratio[] = {1, 1, 2, 3, 4.17, 5.44, 6.8};
  const double level[] = {1, 0.55, 0.3, 0.12, 0.07, 0.04, 0.025};
  std::vector<Partial> parts;
  for (int i = 0; i < 7; ++i)
    parts.push_back({std::round(f0 * ratio[i]) + (i == 1 ? 1 : 0), level[i], rng.Uniform() * kTwoPi});
  return parts;
}

std::vector<Partial> Breath(Lcg& rng) {
  std::vector<Partial> parts;
  for (int hz = 200; hz < 8000; ++hz) {
    const double band = std::exp(-0.5 * std::pow(std::log(hz / 1600.0) / 0.6, 2));
    parts.push_back({double(hz), band * (0.5 + rng.Uniform()), rng.Uniform() * kTwoPi});
  }
  return parts;
}

}  // namespace

std::vector<BankWave> MakeTestWaves() {
  Lcg rng(0x7E57BA2Cu);
  std::vector<BankWave> waves;
  waves.push_back(Wave("voice", 60, Render(Voice(rng))));
  waves.push_back(Wave("glass", 72, Render(Glass(rng))));
  waves.push_back(Wave("breath", 60, Render(Breath(rng))));
  return waves;
}

}  // namespace bankc
