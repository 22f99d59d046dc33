// One voice of the unison wave synth: up to 32 detuned copies of a stack of
// three oscillators, spread left and right, through an amplitude envelope
// and a biquad per channel whose cutoff follows its own envelope and an LFO.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Random.h"
#include "synth/machines/BiquadFilter.h"
#include "synth/machines/NoteFrequencyTable.h"
#include "synth/machines/TimedEnvelope.h"
#include "synth/machines/VoiceLfo.h"

namespace synth {

class WaveSynthVoice {
 public:
  static constexpr int kOscillators = 3;
  static constexpr int kMaxCopies = 32;
  // Highest transposed pitch (semitones above the table's first C) the
  // note table can serve; pitches outside 0..kMaxPitch are clamped.
  static constexpr int kMaxPitch = 191;

  enum Waveform { kSilence, kSine, kSaw, kSquare, kNoise, kTriangle, kWaveformCount };

  // Draws the 3 x 32 unison start phases from `random` (the song loading's
  // generator), copy by copy.
  WaveSynthVoice(const NoteFrequencyTable& notes, platform::Random& random);

  // Re-reads the machine's 29 parameter bytes, so a sounding note picks up
  // new sounds and times at the row boundary.
  void UpdateSettings(const uint8_t* params);
  // A note byte, or 255 for note off.
  void SetNote(uint8_t note);
  // Adds `frames` frames of this voice to the buffer; returns 1 when it
  // sounded, 0 when it was silent.
  int32_t Render(float* buffer, int32_t frames, float level);

  bool IsFinished() const { return finished_; }
  const VoiceLfo& Lfo() const { return lfo_; }
  float Increment(int oscillator) const { return increments_[oscillator]; }

  // One sample of a waveform at unbounded phase x (cycles). Ids outside
  // the table are silent.
  static float Wave(int waveform, double x);
  // Phase increment (cycles per sample) of a note byte moved by `transpose`
  // semitones; the oscillators run at half the table frequency.
  static float NoteIncrement(const NoteFrequencyTable& notes, uint8_t note, int transpose);

 private:
  struct Settings {
    int copies = 1;
    int waveform[kOscillators] = {};
    float level[kOscillators] = {};
    int transpose[kOscillators] = {};
    double detune = 0;  // cycles per sample between neighbouring copies' spread
    int filterType = 0;
    float cutoff = 0;
    float q = 0;
    float filterEnvelopeDepth = 0;
    float lfoDepth = 0;
    int glide = 0;
    float pan = 0;
  };

  const NoteFrequencyTable& notes_;
  Settings settings_;
  TimedEnvelope amplitude_, filterEnvelope_;
  VoiceLfo lfo_;
  float increments_[kOscillators] = {};
  double glideDeltas_[kOscillators] = {};
  int32_t glideCounter_ = 0;
  std::array<std::array<double, kMaxCopies>, kOscillators> phases_{};
  bool finished_ = true;
  BiquadFilter left_, right_;
};

}  // namespace synth
