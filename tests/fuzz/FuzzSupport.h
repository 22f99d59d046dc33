// What the harnesses share: the program's bank held in memory, the way the
// audio thread drives a loaded synthesizer, and a check that stops the run
// with a message libFuzzer records next to the input that broke it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data/ProgramBank.h"
#include "synth/bank/BankReader.h"
#include "synth/bank/WaveBank.h"
#include "synth/Synthesizer.h"
#include "synth/klyMachine.h"

namespace fuzz {

// A violated expectation is a finding like a crash: abort so the input is kept.
#define FUZZ_EXPECT(condition, message)                                                \
  do {                                                                                 \
    if (!(condition)) {                                                                \
      std::fprintf(stderr, "fuzz expectation failed: %s (%s)\n", message, #condition); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

// Bank waves from a reader, as the program's SynthBank hands them out.
class ReaderBank final : public synth::BankWaveReader {
 public:
  explicit ReaderBank(synth::bank::BankReader reader) : reader_(std::move(reader)) {}
  bool ReadWave(uint32_t offset, std::vector<int16_t>& samples) const override {
    return synth::bank::LoadBankWave(reader_, offset, samples);
  }

 private:
  synth::bank::BankReader reader_;
};

// The bank built into the program.
inline const ReaderBank& EmbeddedBank() {
  static const ReaderBank bank(synth::bank::BankReader::FromMemory(data::EmbeddedBank()));
  return bank;
}

// Renders `frames` frames the way the audio thread does (never across a row,
// at most `step` at a time) and converts each block to 16-bit samples.
inline void Render(synth::Synthesizer& synthesizer, int32_t frames, int32_t step = 1024) {
  std::vector<float> block(size_t(2) * synth::Synthesizer::kMaxBlockFrames);
  std::vector<int16_t> pcm(block.size());
  while (frames > 0) {
    const int32_t n = synthesizer.RenderNext(block.data(), std::min(step, frames));
    FUZZ_EXPECT(n >= 0 && n <= std::min(step, frames), "a block stays within what was asked");
    synthesizer.ConvertToPcm16(block.data(), pcm.data(), 2 * n);
    synthesizer.FinishFrames(n);
    frames -= n;
  }
}

}  // namespace fuzz
