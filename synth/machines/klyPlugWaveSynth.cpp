#include "synth/machines/klyPlugWaveSynth.h"

#include <algorithm>
#include <cstring>

namespace synth {

klyPlugWaveSynth::klyPlugWaveSynth(const MachineBlock& block)
    : klyMachine(block), columns_(std::clamp(block.noteColumns, 0, kMaxColumns)) {
  voices_.reserve(2 * columns_);
  for (int i = 0; i < 2 * columns_; ++i) voices_.push_back(std::make_unique<WaveSynthVoice>(notes_));
}

void klyPlugWaveSynth::AdvanceRow() {
  const uint8_t* row = TakeNextRow();
  if (!row) return;
  ApplyFixedCells(row, params_, kParamCount);
  for (int c = 0; c < columns_; ++c) {
    const uint8_t note = row[kParamCount + c];
    if (note != kNoNote) pending_[c] = note;
    voices_[2 * c]->UpdateSettings(params_);
    voices_[2 * c + 1]->UpdateSettings(params_);
  }
  for (int c = 0; c < columns_; ++c) {
    WaveSynthVoice& current = *voices_[2 * c + toggle_[c]];
    WaveSynthVoice& other = *voices_[2 * c + 1 - toggle_[c]];
    const uint8_t note = pending_[c];
    if (note == kNoteOff) {
      // Stays pending: every later row releases again whatever sounds.
      for (int v = 2 * c; v <= 2 * c + 1; ++v)
        if (!voices_[v]->IsFinished()) voices_[v]->SetNote(kNoteOff);
    } else if (note != kNoNote) {
      if (params_[kGlide] == 0) {
        current.SetNote(kNoteOff);
        other.SetNote(note);
        toggle_[c] ^= 1;
      } else {
        current.SetNote(note);
      }
      pending_[c] = kNoNote;
    }
  }
}

int32_t klyPlugWaveSynth::Process(float* buffer, int32_t frames, float level) {
  std::memset(buffer, 0, sizeof(float) * 2 * size_t(frames));
  for (auto& voice : voices_) voice->Render(buffer, frames, level);
  return columns_ > 0 ? 1 : 0;
}

}  // namespace synth
