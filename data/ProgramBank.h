// The program's wave bank: the bank file named by the environment setting
// VELL_BANK, or else the bank built into the program. Sampled machines read
// raw waves from it at byte offsets written in the song.
//   static data::SynthBank bank;
//   programs::SetMusicBank(&bank);
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "synth/bank/BankReader.h"
#include "synth/bank/SynthBank.h"
#include "synth/klyMachine.h"

namespace data {

// The bank compiled into the program.
std::span<const uint8_t> EmbeddedBank();

// VELL_BANK's file when the setting is present and not empty (closed,
// with its error, when that file cannot be opened), the built-in bank
// otherwise.
synth::bank::BankReader OpenProgramBank();

// A wave from the program's bank. When VELL_BANK's file is not a usable
// bank, that is said once on stderr and the built-in bank is used; a wave
// the song names but VELL_BANK's bank lacks is reported with its offset and
// that instrument stays silent.
bool LoadBankWave(uint32_t offset, std::vector<int16_t>& samples);

// Hands the program's bank waves to the sampled machines.
class SynthBank final : public synth::BankWaveReader {
 public:
  bool ReadWave(uint32_t offset, std::vector<int16_t>& samples) const override { return LoadBankWave(offset, samples); }
};

// The symbols of the program's bank (VELL_BANK's file or the built-in one).
inline synth::SongSymbols ProgramBankSongSymbols() {
  return BankSongSymbols(std::make_shared<const synth::bank::DlsIndex>(ReadDlsIndex(OpenProgramBank())));
}

}  // namespace data
