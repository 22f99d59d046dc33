// Sample player for short recordings that travel inside the song as GSM
// 06.10 data. Every sample is decoded once, at construction; each note
// column then triggers samples at a pitch, with a volume and a start offset
// or start delay. Every note column owns two voices, so a new note does not
// cut the previous one off.
//
// A damaged sample list never reads outside its block. An entry that runs
// past the block ends the list; an entry for slot 10 or above is skipped; a
// slot named twice, a format other than GSM 6.10 in 65-byte WAV49 blocks, or
// data that ends inside a block leaves that slot silent. Each is listed in
// Problems(), and ListGsmSampleProblems() finds them without a machine.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "synth/klyMachine.h"
#include "synth/machines/GsmSampleSlot.h"
#include "synth/machines/GsmSamplerVoice.h"
#include "synth/machines/NoteFrequencyTable.h"

namespace synth {

// Every problem the sampler would report for this sample list, decoding
// included. Empty when all samples load.
std::vector<std::string> ListGsmSampleProblems(const uint8_t* body, size_t available);
// The same for the sample list of a block the song reader filled in.
std::vector<std::string> ListGsmSampleProblems(const MachineBlock& block);

class klyPlugGsmSampler : public klyMachine {
 public:
  static constexpr int kMaxColumns = 10;
  static constexpr int kSlotCount = GsmSamplerVoice::kSlotCount;

  explicit klyPlugGsmSampler(const MachineBlock& block);
  // The voices point at this machine's slots.
  klyPlugGsmSampler(const klyPlugGsmSampler&) = delete;
  klyPlugGsmSampler& operator=(const klyPlugGsmSampler&) = delete;

  void AdvanceRow() override;
  int32_t Process(float* buffer, int32_t frames, float level) override;

  const std::vector<std::string>& Problems() const { return problems_; }
  const GsmSampleSlot& Slot(int i) const { return slots_[i]; }
  const GsmSamplerVoice& Voice(int i) const { return voices_[i]; }
  int Columns() const { return columns_; }

 private:
  int columns_ = 0;
  std::array<std::array<uint8_t, GsmSamplerVoice::kColumnBytes>, kMaxColumns> columnState_ = {};
  NoteFrequencyTable notes_;
  GsmSamplerVoice::Slots slots_;
  std::array<GsmSamplerVoice, 2 * kMaxColumns> voices_;
  std::array<bool, 2 * kMaxColumns> flaggedActive_ = {};
  std::vector<std::string> problems_;
};

}  // namespace synth
