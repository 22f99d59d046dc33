/*
 * Sums detuned copies of three oscillators, spreads them over the stereo field, and applies the
 * amplitude envelope and then an optional filter. UpdateSettings must run before SetNote, which
 * uses the stored transpose and glide. SetNote either restarts the voice or bends the sounding one
 * towards the new pitch. Render advances the phases, envelopes, LFO and glide one sample at a
 * time.
 */
#include "synth/machines/WaveSynthVoice.h"

#include <algorithm>
#include <cmath>

#include "platform/Random.h"
#include "synth/machines/klyPlugWaveSynth.h"
#include "synth/SampleRate.h"

namespace synth {

namespace {
using P = klyPlugWaveSynth::Param;

float Fraction(uint8_t v) { return v / 255.0f; }
// Maps 0..255 to minus to plus half the sample rate. Zero lies between 127 and 128, so no byte
// gives exactly none.
float BipolarHz(uint8_t v) { return v / 255.0f * float(kSampleRate) - float(kSampleRate) / 2.0f; }

constexpr float kLowestCutoff = 10.0f;
constexpr float kHighestCutoff = 22000.0f;
}  // namespace

// Random phases keep the copies from starting in step. SetNote leaves them alone, so they run on
// from note to note.
WaveSynthVoice::WaveSynthVoice(const NoteFrequencyTable& notes, platform::Random& random) : notes_(notes) {
  for (int k = 0; k < kMaxCopies; ++k)
    for (int j = 0; j < kOscillators; ++j) phases_[j][k] = static_cast<float>(random.Next()) / 32767.0f;
}

float WaveSynthVoice::Wave(int waveform, double x) {
  switch (waveform) {
    case kSine:
      return static_cast<float>(std::sin(2.0 * (x * static_cast<double>(3.14f))));
    case kSaw:
      return static_cast<float>((x - std::floor(x)) - 0.5);
    case kSquare:
      return x - std::floor(x) < 0.5 ? 1.0f : -1.0f;
    case kNoise:
      // From the audio thread's own generator, as it plays.
      return static_cast<float>(platform::Rand() / 16383.5 - 1.0);
    case kTriangle: {
      // Period of two phase units: it sounds an octave below the others.
      // fmod(x, 2) exactly, without the library call: for a float x the
      // quotient's truncation and the difference are exact in double.
      const double xf = static_cast<float>(x);
      double t = xf - 2.0 * std::trunc(xf * 0.5);
      // Folds the second half of the period back: 0.75 gives 0.5 while rising, and 1.5 folds to
      // 0.5 and gives 0.
      if (t > 1.0) t = 2.0 - t;
      return static_cast<float>((t - 0.5) * 2.0);
    }
    default:
      return 0.0f;
  }
}

// Transposes on a linear semitone scale and then rebuilds a table index. Note 0x41 becomes 49 and
// returns as 0x41, but 0x4C becomes 60 and returns as 0x50, so the table is also read at entries
// whose low digit is 0.
float WaveSynthVoice::NoteIncrement(const NoteFrequencyTable& notes, uint8_t note, int transpose) {
  int m = transpose + (note & 15) + 12 * (note >> 4);
  m = std::clamp(m, 0, kMaxPitch);
  const int index = ((m / 12) << 4) | (m % 12);
  return notes[static_cast<uint8_t>(index)] * 0.5f / float(kSampleRate);
}

void WaveSynthVoice::UpdateSettings(const uint8_t* p) {
  Settings& s = settings_;
  // Out-of-range copy counts are clamped: 0 would divide by zero, more
  // than 32 would run past the phase tables.
  s.copies = std::clamp<int>(p[P::kCopies], 1, kMaxCopies);
  for (int j = 0; j < kOscillators; ++j) {
    // Relies on each oscillator's waveform, level and transpose being consecutive parameters, in
    // oscillator order.
    const int base = P::kOsc1Waveform + 3 * j;
    s.waveform[j] = p[base];
    s.level[j] = Fraction(p[base + 1]);
    s.transpose[j] = p[base + 2] - 128;
  }
  s.detune = p[P::kDetune] / 255.0 * 0.0002;
  // Unknown filter types pass the signal unfiltered.
  s.filterType = p[P::kFilterType] <= BiquadFilter::kAllPass ? p[P::kFilterType] : 0;
  // Squaring gives finer steps at low cutoffs: byte 51 is 0.2, which yields 882 Hz.
  s.cutoff = static_cast<float>(std::pow(p[P::kCutoff] / 255.0, 2.0) * 22050.0);
  s.q = Fraction(p[P::kFilterQ]) * 10.0f;
  amplitude_.SetTimes(p[P::kAmpAttack] * 441, p[P::kAmpDecay] * 441, Fraction(p[P::kAmpSustain]),
                      p[P::kAmpSustainTime] * 4410, p[P::kAmpRelease] * 441);
  filterEnvelope_.SetTimes(p[P::kFilterAttack] * 441, p[P::kFilterDecay] * 441, Fraction(p[P::kFilterSustain]),
                           p[P::kFilterSustainTime] * 4410, p[P::kFilterRelease] * 441);
  s.filterEnvelopeDepth = BipolarHz(p[P::kFilterEnvelopeDepth]);
  // The top rate is 32 radians per second, about five cycles.
  lfo_.SetIncrement(p[P::kLfoRate] / 255.0 / kSampleRate * 32.0);
  s.lfoDepth = BipolarHz(p[P::kLfoDepth]);
  s.glide = p[P::kGlide];
  // Byte 255 gives 0.5, equal in both channels; byte 0 puts a copy wholly on one side.
  s.pan = Fraction(p[P::kStereoSpread]) * 0.5f;
}

void WaveSynthVoice::SetNote(uint8_t note) {
  if (note == kNoteOff) {
    amplitude_.Release();
    filterEnvelope_.Release();
    return;
  }
  float targets[kOscillators];
  for (int j = 0; j < kOscillators; ++j) targets[j] = NoteIncrement(notes_, note, settings_.transpose[j]);

  // A glide keeps the phases, filter state and envelopes of the sounding note. The deltas start
  // from the current increments, so a note arriving during a glide bends on from the pitch
  // reached. A voice already releasing keeps fading, because RestartSustain does nothing then.
  if (settings_.glide != 0 && !amplitude_.IsFinished()) {
    glideCounter_ = settings_.glide * 510;
    for (int j = 0; j < kOscillators; ++j)
      glideDeltas_[j] = (targets[j] - increments_[j]) / static_cast<float>(glideCounter_);
    finished_ = false;
    amplitude_.RestartSustain();
    filterEnvelope_.RestartSustain();
    return;
  }
  left_.Clear();
  right_.Clear();
  for (int j = 0; j < kOscillators; ++j) {
    increments_[j] = targets[j];
    glideDeltas_[j] = 0;
  }
  finished_ = false;
  glideCounter_ = 0;
  amplitude_.Start();
  filterEnvelope_.Start();
}

int32_t WaveSynthVoice::Render(float* buffer, int32_t frames, float level) {
  if (finished_) {
    lfo_.Skip(frames);
    return 0;
  }
  // Tested only at the start of a block: if the envelope runs out within one, the rest is mixed
  // with zero amplitude, which lets the filter ring on until the block ends.
  if (amplitude_.IsFinished()) {
    lfo_.Skip(frames);
    finished_ = true;
    return 0;
  }
  const Settings& s = settings_;
  const int n = s.copies;
  const bool oddCopies = (n & 1) != 0;
  for (int32_t frame = 0; frame < frames; ++frame) {
    float panL = s.pan;
    float panR = static_cast<float>(1.0 - s.pan);
    const float lfo = lfo_.Next();
    const float amplitude = amplitude_.Next();
    const float filterEnvelope = filterEnvelope_.Next();

    float sumL = 0.0f, sumR = 0.0f;
    for (int k = 0; k < n; ++k) {
      float w[kOscillators];
      for (int j = 0; j < kOscillators; ++j) w[j] = Wave(s.waveform[j], phases_[j][k]);
      const float mixed = (w[1] * s.level[1] + w[0] * s.level[0] + w[2] * s.level[2]) / 3.0f;
      // An odd last copy has no partner on the other side, so it goes to the centre: three copies
      // play one side, the other, then the middle.
      if (oddCopies && k == n - 1) panL = panR = 0.5f;
      sumL += mixed * panL;
      sumR += mixed * panR;
      // Copy 0 stays in tune and later ones rise evenly: with four copies they add 0, 1/4, 1/2 and
      // 3/4 of the detune.
      const double spread = k * s.detune / n;
      for (int j = 0; j < kOscillators; ++j) phases_[j][k] += increments_[j] + spread;
      panL = 1.0f - panL;
      panR = 1.0f - panR;
    }

    float cutoff = s.filterEnvelopeDepth * filterEnvelope + s.cutoff + s.lfoDepth * lfo;
    // Depths can be negative, so the sum may leave the range at either end. The negated comparison
    // also sends a NaN to the lowest cutoff.
    if (cutoff >= kHighestCutoff)
      cutoff = kHighestCutoff;
    else if (!(cutoff > kLowestCutoff))
      cutoff = kLowestCutoff;

    float outL = sumL / static_cast<float>(n) * amplitude;
    float outR = sumR / static_cast<float>(n) * amplitude;
    if (s.filterType != BiquadFilter::kNone) {
      // Both channels share type, cutoff and Q: one design serves both.
      const BiquadCoefficients c = BiquadFilter::Coefficients(s.filterType, cutoff, s.q);
      left_.SetCoefficients(c);
      right_.SetCoefficients(c);
      outL = left_.Run(outL);
      outR = right_.Run(outR);
    }
    buffer[2 * frame] += outL * level;
    buffer[2 * frame + 1] += outR * level;

    // Each frame takes one delta, so the increments reach their targets as the counter hits zero;
    // glide 2 takes 1020 frames.
    if (glideCounter_ > 0) {
      --glideCounter_;
      for (int j = 0; j < kOscillators; ++j) increments_[j] = static_cast<float>(increments_[j] + glideDeltas_[j]);
    }
  }
  return 1;
}

}  // namespace synth
