// One voice of the granular sampler: it starts a grain every interval, each
// from a randomised spot of the wave with randomised gain, pitch and pan,
// and shapes the whole cloud with its own envelope.
#pragma once

#include <array>
#include <cstdint>

#include "synth/machines/Grain.h"
#include "synth/machines/NoteFrequencyTable.h"
#include "synth/machines/SegmentEnvelope.h"

namespace synth {

// What the voices share from their machine: the wave and the header.
struct GranularWave {
  const int16_t* samples = nullptr;
  int64_t length = 0;
  GrainLoop loop;
  bool forwardOnly = false;  // otherwise each grain picks its direction at random
  int8_t rootKey = 60;       // MIDI note at which the wave plays at its stored speed
};

class GranularVoice {
 public:
  static constexpr int kGrainSlots = 128;

  GranularVoice(const GranularWave& wave, const NoteFrequencyTable& notes) : wave_(wave), notes_(notes) {}

  // Re-reads the machine's 17 parameter bytes.
  void UpdateSettings(const uint8_t* params);
  // A note byte, or 255 for note off.
  void SetNote(uint8_t note);
  // Adds `frames` frames of the cloud to the buffer; returns 0 when finished.
  int32_t Render(float* buffer, int32_t frames, float level);

  bool IsFinished() const { return finished_; }
  float NoteStep() const { return noteStep_; }
  uint32_t EnvelopeCounter() const { return envelopeCounter_; }
  const SegmentEnvelope& GrainEnvelope() const { return grainEnvelope_; }
  const std::array<Grain, kGrainSlots>& Grains() const { return grains_; }
  int ActiveGrains() const;

  // Grain envelope time of a parameter byte: 1 sample up to 10 s.
  static uint32_t TimeOf(uint8_t v);

 private:
  void StartGrain();

  const GranularWave& wave_;
  const NoteFrequencyTable& notes_;
  bool finished_ = true;

  int32_t interval_ = 1;
  float centre_ = 1;
  float positionSpread_ = 0;
  float gain_ = 0, gainSpread_ = 0, panSpread_ = 0, pitchSpread_ = 0;
  SegmentEnvelope grainEnvelope_, voiceEnvelope_;

  std::array<Grain, kGrainSlots> grains_{};
  // Grains start in the first free slot, so the busy ones sit low: only
  // slots below this mark can be active, and the others are never visited.
  int slotsInUse_ = 0;
  float noteStep_ = 1;
  int32_t countdown_ = 0;
  uint32_t envelopeCounter_ = 0;
};

}  // namespace synth
