#include "synth/machines/klyPlugGranular.h"

#include <algorithm>
#include <cstring>

#include "synth/Bytes.h"

namespace synth {

namespace {
constexpr uint8_t kLoopModeBits = 0x03;
constexpr uint8_t kForwardOnlyBit = 0x04;
}  // namespace

klyPlugGranular::Header klyPlugGranular::ReadHeader(const uint8_t* bytes) {
  Header h;
  h.flags = bytes[0];
  h.rootKey = static_cast<int8_t>(bytes[1]);
  h.bankOffset = LoadU32(bytes + 2);
  h.loopStart = LoadU32(bytes + 6);
  h.loopEnd = LoadU32(bytes + 10);
  return h;
}

klyPlugGranular::klyPlugGranular(const MachineBlock& block)
    : klyMachine(block), columns_(block.noteColumns, wave_, notes_) {
  if (block.body && block.bodySize >= kHeaderSize) header_ = ReadHeader(block.body);
  if (block.bank && block.bank->ReadWave(header_.bankOffset, samples_) &&
      int64_t(samples_.size()) >= kShortestWave) {
    wave_.samples = samples_.data();
    wave_.length = int64_t(samples_.size());
  } else {
    samples_.clear();
  }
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
  std::memset(buffer, 0, sizeof(float) * 2 * size_t(frames));
  if (!HasWave()) return 0;
  columns_.Render(buffer, frames, level);
  return columns_.Count() > 0 ? 1 : 0;
}

}  // namespace synth
