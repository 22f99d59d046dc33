// Adapters between the program's wave bank and the synthesizer.
//
// SynthBank hands bank waves to the sampled machines:
//   static platform::SynthBank bank;
//   synthesizer.SetBankWaveReader(&bank);   // or synth::SetMusicBank(&bank)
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

#include "platform/bank/DlsIndex.h"
#include "platform/bank/WaveBank.h"
#include "synth/SongSymbols.h"
#include "synth/klyMachine.h"

namespace platform {

class SynthBank final : public synth::BankWaveReader {
 public:
  bool ReadWave(uint32_t offset, std::vector<int16_t>& samples) const override {
    return LoadBankWave(offset, samples);
  }
};

// The same for one given bank (a file a tool was pointed at), read through
// the same checked reader as the program's bank.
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

// The symbols of the program's bank (VELL_BANK's file or the built-in one).
inline synth::SongSymbols ProgramBankSongSymbols() {
  return BankSongSymbols(std::make_shared<const DlsIndex>(ReadDlsIndex(OpenProgramBank())));
}

}  // namespace platform
