// One voice of the GSM sampler: plays a decoded slot at a pitch, with a
// per-note volume and an optional start offset or start delay. No envelope:
// notes start and end abruptly.
#pragma once

#include <array>
#include <cstdint>

#include "synth/machines/GsmSampleSlot.h"

namespace synth {

class NoteFrequencyTable;

class GsmSamplerVoice {
 public:
  static constexpr int kSlotCount = 10;
  using Slots = std::array<GsmSampleSlot, kSlotCount>;

  // The five bytes of a note column.
  enum ColumnByte { kNote, kSlot, kVolume, kEffect, kEffectValue, kColumnBytes };
  static constexpr uint8_t kStartOffsetEffect = 9;
  static constexpr uint8_t kNoteDelayEffect = 237;
  static constexpr uint8_t kNone = 255;

  GsmSamplerVoice() = default;
  GsmSamplerVoice(const Slots* slots, const NoteFrequencyTable* notes);

  // Starts (or, for note 255, stops) the voice from a column's five bytes.
  void SetNote(const uint8_t* column);
  // Adds the voice to `frames` frames of `buffer`. Returns 0 when the voice
  // has nothing to play from, 1 otherwise.
  int32_t Render(float* buffer, int32_t frames, float level);

  bool Playing() const { return playing_; }
  float Position() const { return position_; }
  float Step() const { return step_; }
  int32_t Delay() const { return delay_; }

 private:
  const GsmSampleSlot* Slot() const { return slot_ < kSlotCount ? &(*slots_)[slot_] : nullptr; }

  const Slots* slots_ = nullptr;
  const NoteFrequencyTable* notes_ = nullptr;
  bool playing_ = false;
  int32_t delay_ = 0;
  uint8_t slot_ = 0;
  uint8_t volume_ = 0;
  uint8_t effect_ = 0;
  uint8_t effectValue_ = 0;
  float position_ = 0.0f;
  float step_ = 0.0f;
  float gain_ = 0.0f;
};

}  // namespace synth
