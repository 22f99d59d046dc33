/*
 * Loads one bank wave at construction, then passes rows and rendering to the note columns. Each
 * row updates the shared parameters before the columns take their notes.
 */
#include "synth/machines/klyPlugGranular.h"

#include <algorithm>
#include <cstring>

namespace synth {

namespace {
constexpr uint8_t kLoopModeBits = 0x03;
constexpr uint8_t kForwardOnlyBit = 0x04;
}  // namespace

klyPlugGranular::klyPlugGranular(const MachineBlock& block)
    : klyMachine(block), header_(block.granular), columns_(block.noteColumns, wave_, notes_) {
  if (block.bank && block.bank->ReadWave(header_.bankOffset, samples_) && int64_t(samples_.size()) >= kShortestWave) {
    // wave_ points into samples_, so samples_ must not be resized or reassigned while voices can
    // read it.
    wave_.samples = samples_.data();
    wave_.length = int64_t(samples_.size());
  } else {
    samples_.clear();
  }
  // Flags 0x06, for example, give loop mode 2 with forward-only grains.
  wave_.loop.mode = header_.flags & kLoopModeBits;
  wave_.loop.start = header_.loopStart;
  wave_.loop.end = header_.loopEnd;
  wave_.forwardOnly = (header_.flags & kForwardOnlyBit) != 0;
  wave_.rootKey = header_.rootKey;
}

void klyPlugGranular::AdvanceRow() {
  if (const uint8_t* row = TakeNextRow()) {
    ApplyFixedCells(row, params_, kParamCount);
    columns_.TakeRow(params_, row + kParamCount);
  }
  // Dispatch runs after the track ends too, so a pending note off keeps
  // releasing whatever still sounds.
  columns_.Dispatch(false);
}

int32_t klyPlugGranular::Process(float* buffer, int32_t frames, float level) {
  // Cleared before the wave check, so a machine without a wave still hands back zeros.
  std::memset(buffer, 0, sizeof(float) * 2 * size_t(frames));
  if (!HasWave()) return 0;
  columns_.Render(buffer, frames, level);
  return columns_.Count() > 0 ? 1 : 0;
}

}  // namespace synth
