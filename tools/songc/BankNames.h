// Song-text names for the waves of a bank file, shared by songc and songdump.
#pragma once

#include <memory>
#include <string>

#include "platform/bank/CheckedBank.h"
#include "platform/bank/SynthBank.h"
#include "synth/SongText.h"

namespace tools {

// Fills `symbols` with the wave names of the bank at `path` and returns the
// bank, which notes every bank offset printed that holds no wave (see
// CheckedBank::MissingMessage). Null, with a message, when the file is not a
// usable bank.
inline std::shared_ptr<const platform::CheckedBank> LoadBankNames(const std::string& path,
                                                                  synth::SongSymbols& symbols,
                                                                  std::string& error) {
  auto bank = std::make_shared<const platform::CheckedBank>(platform::BankReader::OpenFile(path));
  if (!bank->Error().empty()) {
    error = "--bank: " + bank->Error();
    return nullptr;
  }
  symbols = platform::BankSongSymbols(std::make_shared<const platform::DlsIndex>(bank->Index()));
  auto names = symbols.name;
  symbols.name = [names, bank](std::string_view field, uint32_t value) {
    if (field == "bank" && !bank->HasWaveAt(value)) bank->NoteMissing(value);
    return names(field, value);
  };
  return bank;
}

}  // namespace tools
