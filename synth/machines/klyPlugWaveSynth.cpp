/*
 * Passes each row's parameters and notes to the voice columns, then renders them into a cleared
 * stereo buffer.
 */
#include "synth/machines/klyPlugWaveSynth.h"

#include <cstring>

namespace synth {

klyPlugWaveSynth::klyPlugWaveSynth(const MachineBlock& block)
    : klyMachine(block), columns_(block.noteColumns, notes_, *block.random) {}

void klyPlugWaveSynth::AdvanceRow() {
  const uint8_t* row = TakeNextRow();
  if (!row) return;
  // Parameters go first, so a glide set in this row already governs its own notes.
  ApplyFixedCells(row, params_, kParamCount);
  columns_.TakeRow(params_, row + kParamCount);
  columns_.Dispatch(params_[kGlide] != 0);
}

int32_t klyPlugWaveSynth::Process(float* buffer, int32_t frames, float level) {
  std::memset(buffer, 0, sizeof(float) * 2 * size_t(frames));
  columns_.Render(buffer, frames, level);
  // Columns alone decide this, even when every voice is silent.
  return columns_.Count() > 0 ? 1 : 0;
}

}  // namespace synth
