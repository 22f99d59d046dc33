// The note rule the wave synth and the granular sampler share: every note
// column owns two voices. A note releases the column's sounding voice and
// starts the other, so the old release overlaps the new attack (or, legato,
// goes to the sounding voice itself); a note off stays pending and releases
// whatever of the column still sounds, row after row.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "synth/machines/NoteFrequencyTable.h"

namespace synth {

template <class Voice>
class VoiceColumns {
 public:
  // Columns beyond this carry track cells but play nothing.
  static constexpr int kMaxColumns = 10;

  // Creates two voices per column, in order, from the same arguments.
  template <class... VoiceArgs>
  explicit VoiceColumns(int columns, VoiceArgs&&... voiceArgs) : columns_(std::clamp(columns, 0, kMaxColumns)) {
    voices_.reserve(2 * columns_);
    for (int i = 0; i < 2 * columns_; ++i) voices_.push_back(std::make_unique<Voice>(voiceArgs...));
  }

  int Count() const { return columns_; }
  const Voice& operator[](int i) const { return *voices_[i]; }

  // Keeps the row's non-zero note cells as pending notes and refreshes the
  // settings of every voice from the machine's parameters.
  void TakeRow(const uint8_t* params, const uint8_t* noteCells) {
    for (int c = 0; c < columns_; ++c) {
      if (noteCells[c] != kNoNote) pending_[c] = noteCells[c];
      voices_[2 * c]->UpdateSettings(params);
      voices_[2 * c + 1]->UpdateSettings(params);
    }
  }

  void Dispatch(bool legato) {
    for (int c = 0; c < columns_; ++c) {
      const uint8_t note = pending_[c];
      if (note == kNoteOff) {
        for (int v = 2 * c; v <= 2 * c + 1; ++v)
          if (!voices_[v]->IsFinished()) voices_[v]->SetNote(kNoteOff);
      } else if (note != kNoNote) {
        Voice& current = *voices_[2 * c + toggle_[c]];
        if (legato) {
          current.SetNote(note);
        } else {
          current.SetNote(kNoteOff);
          voices_[2 * c + 1 - toggle_[c]]->SetNote(note);
          toggle_[c] ^= 1;
        }
        pending_[c] = kNoNote;
      }
    }
  }

  void Render(float* buffer, int32_t frames, float level) {
    for (auto& voice : voices_) voice->Render(buffer, frames, level);
  }

 private:
  int columns_ = 0;
  uint8_t pending_[kMaxColumns] = {};
  uint8_t toggle_[kMaxColumns] = {};            // which of the column's voices sounds
  std::vector<std::unique_ptr<Voice>> voices_;  // 2c and 2c + 1 serve column c
};

}  // namespace synth
