// Song-text names for the waves of a bank file, shared by songc and songdump.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "synth/bank/CheckedBank.h"
#include "synth/bank/SynthBank.h"
#include "synth/SongText.h"

namespace tools {

// Fills `symbols` with the wave names of the bank at `path` and returns the
// bank; null, with a message, when the file is not a usable bank.
inline std::shared_ptr<const synth::bank::CheckedBank> LoadBankNames(const std::string& path,
                                                                     synth::SongSymbols& symbols, std::string& error) {
  auto bank = std::make_shared<const synth::bank::CheckedBank>(synth::bank::BankReader::OpenFile(path));
  if (!bank->Error().empty()) {
    error = "--bank: " + bank->Error();
    return nullptr;
  }
  symbols = synth::bank::BankSongSymbols(std::make_shared<const synth::bank::DlsIndex>(bank->Index()));
  return bank;
}

// Empty when `bank` holds a wave at every bank offset `song` names; else a
// message naming the bank and the offsets it lacks. Found by printing the
// song, so the one song reader decides which offsets are bank offsets.
inline std::string MissingSongWaves(const synth::bank::CheckedBank& bank, const std::vector<uint8_t>& song) {
  std::vector<uint32_t> missing;
  synth::SongSymbols symbols;
  symbols.name = [&](std::string_view field, uint32_t value) -> std::optional<std::string> {
    if (field == "bank" && !bank.HasWaveAt(value) && std::find(missing.begin(), missing.end(), value) == missing.end())
      missing.push_back(value);
    return std::nullopt;
  };
  std::string text, error;
  synth::DumpSongText(song.data(), song.size(), text, error, &symbols);
  return missing.empty() ? std::string() : synth::bank::MissingWavesMessage(bank.Name(), missing);
}

}  // namespace tools
