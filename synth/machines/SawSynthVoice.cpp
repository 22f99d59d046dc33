/*
 * Mixes two oscillators, runs them through a swept filter and scales the result by an envelope
 * gain before adding it to both channels. SetNote fixes the pitch increments and rewinds the
 * envelopes; Render re-reads the remaining parameters once per block and asks NextGain for one
 * gain per sample. The counters carry the envelope across blocks, and a nonzero releaseCounter_
 * marks the voice as releasing. Render does not test active_; it clears it when NextGain reports
 * the end.
 */
#include "synth/machines/SawSynthVoice.h"

#include <cmath>
#include <limits>

#include "synth/machines/DspConstants.h"
#include "synth/machines/DspTables.h"
#include "synth/machines/NoteFrequencyTable.h"
#include "synth/machines/klyPlugSawSynth.h"

namespace synth {

namespace {

using P = klyPlugSawSynth::Param;

constexpr double kSemitone = 1.0594631433486938;
constexpr uint32_t kEnvelopeUnit = 441;      // 10 ms
constexpr uint32_t kSustainTimeUnit = 4410;  // 100 ms

}  // namespace

SawSynthVoice::SawSynthVoice(const uint8_t* machineParams, const NoteFrequencyTable* notes, const DspTables* tables)
    : params_(machineParams), notes_(notes), tables_(tables) {}

void SawSynthVoice::StartRelease() {
  if (releaseCounter_ != 0) return;
  releaseCounter_ = params_[P::kRelease] * kEnvelopeUnit;
  releaseLength_ = releaseCounter_;
}

void SawSynthVoice::SetNote(uint8_t note) {
  if (note == 255) {
    StartRelease();
    return;
  }
  // Leaving the release first lets a new note take over a voice that is still fading. The
  // oscillators are not reset, so their phase runs on.
  releaseCounter_ = 0;
  const float hz = (*notes_)[note];
  increment1_ = static_cast<float>(hz * 0.5 / kSampleRate);
  // Detune is in 1/128 semitone around 128: byte 0 lowers the second oscillator by a full
  // semitone. It is read here only, so a change waits for the next note.
  increment2_ =
      static_cast<float>(std::pow(kSemitone, (params_[P::kDetune] - 128) * 0.0078125) * hz * 0.5 / kSampleRate);
  attackCounter_ = 0;
  decayCounter_ = 0;
  sustainCounter_ = 0;
  envelopeLevel_ = 0.0f;
  filterEnvPosition_ = 0.0f;
  active_ = true;
  filter_.Reset();
}

// Gives the gain for one sample and advances exactly one counter. Outside the release it also
// stores the gain in envelopeLevel_, the height from which a release falls: with level 0.5 and
// length 882, a counter of 441 gives 0.25.
float SawSynthVoice::NextGain(uint32_t attack, uint32_t decay, uint32_t sustainTime, uint32_t release, float sustain,
                              bool& ended) {
  if (releaseCounter_ != 0) {
    const uint32_t before = releaseCounter_--;
    if (releaseCounter_ == 0) {
      ended = true;
      return 0.0f;
    }
    // Ramp over the length this release started with: the parameter may
    // have changed since, and dividing by its new value could jump the
    // level far above the envelope (or divide by zero).
    return static_cast<float>(before) / static_cast<float>(releaseLength_) * envelopeLevel_;
  }
  float gain;
  if (attackCounter_ < attack) {
    gain = static_cast<float>(attackCounter_) / static_cast<float>(attack);
    ++attackCounter_;
  } else if (decayCounter_ < decay) {
    // Falls from 1 to the sustain level: halfway through the decay with sustain 0.5, the gain is
    // 0.75.
    gain = (1.0f - static_cast<float>(decayCounter_) / static_cast<float>(decay)) * (1.0f - sustain) + sustain;
    ++decayCounter_;
  } else {
    gain = sustain;
    if (sustainCounter_ > sustainTime) {
      releaseCounter_ = release;
      releaseLength_ = release;
    } else {
      ++sustainCounter_;
    }
  }
  envelopeLevel_ = gain;
  return gain;
}

int32_t SawSynthVoice::Render(float* buffer, int32_t frames, float level) {
  const uint8_t* p = params_;
  // The position gains 256 / length per second, so byte 128 sweeps for half a second. Length 0
  // gives an infinite step: the first sample reads position 0 and the sweep is over after it.
  const float filterEnvIncrement = p[P::kFilterEnvLength] == 0
                                       ? std::numeric_limits<float>::infinity()
                                       : (256.0f / p[P::kFilterEnvLength]) / static_cast<float>(kSampleRate);
  const float cutoff = p[P::kCutoff] * 86.470589f;
  const float resonance = p[P::kResonance] * 0.00390625f;
  const float envelopeDepth = static_cast<float>(p[P::kFilterEnvDepth] * 100);
  // Transpose counts tenths of a semitone around 128, so 138 is one semitone up. Applied per block
  // rather than stored in the increments, it also bends notes already sounding.
  const float pitch = static_cast<float>(std::pow(kSemitone, (p[P::kTranspose] - 128) / 10.0));
  const uint32_t attack = p[P::kAttack] * kEnvelopeUnit;
  const uint32_t decay = p[P::kDecay] * kEnvelopeUnit;
  const uint32_t sustainTime = p[P::kSustainTime] * kSustainTimeUnit;
  const uint32_t release = p[P::kRelease] * kEnvelopeUnit;
  const float sustain = p[P::kSustainLevel] * 0.00390625f;
  const int mode = p[P::kFilterMode];
  const bool filterOn = klyPlugSawSynth::FilterModeIsOn(p[P::kFilterMode]);
  const uint16_t envelopeShape = static_cast<uint16_t>(p[P::kFilterEnvShape] * 255);

  for (int32_t i = 0; i < frames; ++i) {
    const float s1 = oscillator1_.Tick(increment1_ * pitch);
    const float s2 = oscillator2_.Tick(pitch * increment2_);
    const float x = (s1 + s2) * 0.5f * level;
    float y = x;
    if (filterOn) {
      float sweep = 0.0f;
      // Past position 1 the sweep is zero and the filter rests at the plain cutoff; the curve is
      // never looked up beyond its end.
      if (filterEnvPosition_ <= 1.0f) sweep = tables_->CurveLookup(filterEnvPosition_, envelopeShape) * envelopeDepth;
      filter_.SetCoefficients(cutoff + sweep, resonance);
      y = filter_.Step(x, mode);
    }
    bool ended = false;
    const float gain = NextGain(attack, decay, sustainTime, release, sustain, ended);
    if (ended) {
      active_ = false;
      return 1;
    }
    buffer[2 * i] += gain * y;
    buffer[2 * i + 1] += gain * y;
    filterEnvPosition_ += filterEnvIncrement;
  }
  return 1;
}

}  // namespace synth
