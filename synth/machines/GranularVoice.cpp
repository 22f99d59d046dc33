/*
 * Renders one granular voice: grains start at intervals, each reads the wave at its own speed, and
 * their sum passes through a voice envelope into the buffer. A grain keeps the step, gain and pan
 * drawn when it started, while both envelopes follow new settings at once. Once the voice envelope
 * has ended, Render does nothing until SetNote starts another note.
 */
#include "synth/machines/GranularVoice.h"

#include <algorithm>
#include <cmath>

#include "platform/Random.h"
#include "synth/machines/klyPlugGranular.h"
#include "synth/SampleRate.h"

namespace synth {

namespace {
using P = klyPlugGranular::Param;

float Fraction(uint8_t v) { return v / 255.0f; }
float Uniform() { return static_cast<float>(platform::Rand()) / 32767.0f; }

SegmentEnvelope EnvelopeOf(const uint8_t* p) {
  SegmentEnvelope e;
  e.attack = GranularVoice::TimeOf(p[0]);
  e.decay = GranularVoice::TimeOf(p[1]);
  e.sustainLevel = Fraction(p[2]);
  e.sustainTime = GranularVoice::TimeOf(p[3]);
  e.release = GranularVoice::TimeOf(p[4]);
  return e;
}
}  // namespace

uint32_t GranularVoice::TimeOf(uint8_t v) {
  const float shaped = static_cast<float>(std::pow(static_cast<double>(Fraction(v)), 4.0));
  // The fourth power gives short times finer steps, and the added 1 keeps a time from being zero:
  // 0 gives 1 and 255 gives 441000.
  return static_cast<uint32_t>(shaped * 440999.0f + 1.0f);
}

int GranularVoice::ActiveGrains() const {
  return static_cast<int>(std::count_if(grains_.begin(), grains_.end(), [](const Grain& g) { return g.active; }));
}

void GranularVoice::UpdateSettings(const uint8_t* p) {
  interval_ = static_cast<int32_t>(Fraction(p[P::kInterval]) * 88199.0f + 1.0f);
  // (L - 3) x v first, then / 255: the product of two integers before the
  // division, not L - 3 times a rounded fraction.
  centre_ = std::trunc(static_cast<float>(wave_.length - 3) * static_cast<float>(p[P::kCentre]) / 255.0f + 1.0f);
  positionSpread_ = Fraction(p[P::kPositionSpread]) * float(kSampleRate);
  gain_ = Fraction(p[P::kGain]);
  gainSpread_ = Fraction(p[P::kGainSpread]);
  panSpread_ = Fraction(p[P::kPanSpread]);
  pitchSpread_ = Fraction(p[P::kPitchSpread]) * 0.1f;
  grainEnvelope_ = EnvelopeOf(p + P::kGrainAttack);
  voiceEnvelope_ = EnvelopeOf(p + P::kVoiceAttack);
}

// A note-off leaves countdown_ running, so grains keep starting until the voice envelope ends.
void GranularVoice::SetNote(uint8_t note) {
  if (note == kNoteOff) {
    // Jumps the voice envelope to where the grain envelope would release;
    // a voice already past that point goes on undisturbed.
    envelopeCounter_ = std::max(envelopeCounter_, grainEnvelope_.ReleaseStart());
    return;
  }
  finished_ = false;
  envelopeCounter_ = 0;
  countdown_ = 0;
  // The high nibble counts octaves and the low one semitones. With root key 60, note 0x41 gives m
  // = 9 * 12 - 60 + 1 = 49, hence index 0x41 and a step of 1.
  const int m = std::max(0, ((note >> 4) + 5) * 12 - wave_.rootKey + (note & 15));
  const int index = std::min(((m / 12) << 4) | (m % 12), 254);
  noteStep_ = notes_[static_cast<uint8_t>(index)] / notes_[0x41];
}

void GranularVoice::StartGrain() {
  Grain* slot = std::find_if(grains_.begin(), grains_.end(), [](const Grain& g) { return !g.active; });
  // With no free slot this grain is dropped, and the next try comes a full interval later.
  if (slot == grains_.end()) return;
  Grain& g = *slot;
  slotsInUse_ = std::max(slotsInUse_, static_cast<int>(slot - grains_.begin()) + 1);
  const float length = static_cast<float>(wave_.length);
  // The order of the random draws from here on shapes the sound; a forward-only wave skips the
  // direction draw.
  g.position = std::clamp(centre_ + positionSpread_ * Uniform() - positionSpread_ * 0.5f, 1.0f, length);
  g.direction = wave_.forwardOnly || (platform::Rand() & 1) == 0 ? 1.0f : -1.0f;
  // The spread only takes gain away: 0.8 with a spread of 0.5 ranges from 0.3 to 0.8.
  g.gain = std::clamp(gain_ + gainSpread_ * Uniform() - gainSpread_, 0.0f, 1.0f);
  g.step = noteStep_ + (Uniform() - 0.5f) * pitchSpread_;
  g.SetPan(0.5f + panSpread_ * (Uniform() - 0.5f));
  g.counter = 0;
  g.active = true;
}

int32_t GranularVoice::Render(float* buffer, int32_t frames, float level) {
  if (finished_) return 0;
  for (int32_t frame = 0; frame < frames; ++frame) {
    if (countdown_ == 0) {
      countdown_ = interval_;
      StartGrain();
    }
    float sumL = 0.0f, sumR = 0.0f;
    // slotsInUse_ bounds the scan to one past the highest active slot; idle slots below it are
    // skipped.
    for (int i = 0; i < slotsInUse_; ++i) {
      Grain& g = grains_[i];
      if (!g.active) continue;
      const float s = g.Read(wave_.samples, wave_.length);
      bool ended = false;
      float e = grainEnvelope_.At(g.counter, ended);
      if (ended) {
        g.active = false;
        e = 0.0f;
      }
      ++g.counter;
      sumL += g.leftGain * e * s;
      sumR += g.rightGain * e * s;
      g.Move(wave_.loop, wave_.length);
    }
    while (slotsInUse_ > 0 && !grains_[slotsInUse_ - 1].active) --slotsInUse_;
    bool voiceEnded = false;
    const float v = voiceEnvelope_.At(envelopeCounter_, voiceEnded);
    if (voiceEnded) {
      finished_ = true;
      for (Grain& g : grains_) g.active = false;
      slotsInUse_ = 0;
    }
    // Adds to the buffer, so what it already holds is kept.
    buffer[2 * frame] += sumL * level * v;
    buffer[2 * frame + 1] += sumR * level * v;
    --countdown_;
    ++envelopeCounter_;
  }
  return 1;
}

}  // namespace synth
