// Adapters between the program's wave bank and the synthesizer.
//
// BankFileSynthBank hands one bank's waves to the sampled machines (the
// program's own bank is data/ProgramBank.h's SynthBank):
//   BankFileSynthBank bank(BankReader::OpenFile(path));
//   synthesizer.SetBankWaveReader(&bank);
//
// BankSongSymbols lets song text name bank waves instead of writing their
// offsets: "header bank voice loop-start voice loop-end voice" compiles to
// the wave's data offset and its stored loop points.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "synth/bank/DlsIndex.h"
#include "synth/bank/WaveBank.h"
#include "synth/SongSymbols.h"
#include "synth/klyMachine.h"

namespace synth::bank {

// One given bank (a file a tool was pointed at), read through the same
// checked reader as the program's bank.
class BankFileSynthBank final : public synth::BankWaveReader {
 public:
  explicit BankFileSynthBank(BankReader bank) : bank_(std::move(bank)) {}
  bool ReadWave(uint32_t offset, std::vector<int16_t>& samples) const override {
    return LoadBankWave(bank_, offset, samples);
  }

 private:
  BankReader bank_;
};

// Symbols for the song text's granular header fields "bank", "loop-start"
// and "loop-end", taken from `index` (see ReadDlsIndex).
inline synth::SongSymbols BankSongSymbols(std::shared_ptr<const DlsIndex> index) {
  synth::SongSymbols symbols;
  symbols.resolve = [index](std::string_view field, std::string_view name) -> std::optional<uint32_t> {
    const DlsWave* wave = index->Find(name);
    if (!wave) return std::nullopt;
    if (field == "bank") return wave->dataOffset;
    if (field == "loop-start" && wave->looped) return wave->loopStart;
    if (field == "loop-end" && wave->looped) return wave->loopEnd;
    return std::nullopt;
  };
  symbols.name = [index](std::string_view field, uint32_t value) -> std::optional<std::string> {
    if (field != "bank") return std::nullopt;
    for (const DlsWave& wave : index->waves)
      if (wave.dataOffset == value && !wave.name.empty()) return wave.name;
    return std::nullopt;
  };
  return symbols;
}

}  // namespace synth::bank
