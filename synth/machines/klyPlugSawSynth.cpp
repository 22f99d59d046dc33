/*
 * Turns rows of parameters and notes into sound from a pool of voices. AdvanceRow stores new notes
 * in pending_ and Dispatch hands them to voices; Process renders the flagged voices and refreshes
 * the flags, by which the next Dispatch picks a voice.
 */
#include "synth/machines/klyPlugSawSynth.h"

#include <algorithm>
#include <cstring>

namespace synth {

klyPlugSawSynth::klyPlugSawSynth(const MachineBlock& block)
    : klyMachine(block), columns_(std::clamp(block.noteColumns, 0, kMaxColumns)) {
  for (SawSynthVoice& voice : voices_) voice = SawSynthVoice(params_, &notes_, block.tables);
}

void klyPlugSawSynth::AdvanceRow() {
  const uint8_t* row = TakeNextRow();
  if (!row) return;
  ApplyFixedCells(row, params_, kParamCount);
  for (int c = 0; c < columns_; ++c)
    if (row[kParamCount + c] != kNoNote) pending_[c] = row[kParamCount + c];
  for (int c = 0; c < columns_; ++c) Dispatch(c);
}

void klyPlugSawSynth::Dispatch(int column) {
  const int a = 2 * column;
  const int b = a + 1;
  const uint8_t note = pending_[column];
  if (note == kNoNote) return;
  if (note == kNoteOff) {
    // Kept pending: the note off repeats on every row until a note arrives.
    if (flaggedActive_[a]) voices_[a].SetNote(kNoteOff);
    if (flaggedActive_[b]) voices_[b].SetNote(kNoteOff);
    return;
  }
  // The first voice is preferred. While it still sounds, the second takes the note even if it is
  // sounding too, so a third quick note restarts the second voice.
  if (!flaggedActive_[a]) {
    voices_[a].SetNote(note);
    if (flaggedActive_[b]) voices_[b].StartRelease();
    flaggedActive_[a] = true;
  } else {
    voices_[a].StartRelease();
    voices_[b].SetNote(note);
    flaggedActive_[b] = true;
  }
  pending_[column] = kNoNote;
}

int32_t klyPlugSawSynth::Process(float* buffer, int32_t frames, float level) {
  std::memset(buffer, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
  bool produced = false;
  for (int i = 0; i < 2 * columns_; ++i) {
    if (flaggedActive_[i]) {
      voices_[i].Render(buffer, frames, level);
      produced = true;
    }
    // Read after rendering, so a voice that ends in this block is still heard to its end.
    flaggedActive_[i] = voices_[i].Active();
  }
  return produced ? 1 : 0;
}

}  // namespace synth
