// Song-text names for the waves of a bank file, shared by songc and songdump.
#pragma once

#include <memory>
#include <string>

#include "platform/bank/BankReader.h"
#include "platform/bank/DlsIndex.h"
#include "platform/bank/SynthBank.h"
#include "synth/SongText.h"

namespace tools {

// Fills `symbols` with the wave names of the bank at `path`; false with a
// message when the bank cannot be opened or read.
inline bool LoadBankNames(const std::string& path, synth::SongSymbols& symbols, std::string& error) {
  platform::BankReader reader = platform::BankReader::OpenFile(path);
  if (!reader.IsOpen()) {
    error = "--bank: " + reader.Error();
    return false;
  }
  auto index = std::make_shared<const platform::DlsIndex>(platform::ReadDlsIndex(reader));
  if (!index->error.empty()) {
    error = "--bank: " + path + ": " + index->error;
    return false;
  }
  symbols = platform::BankSongSymbols(index);
  return true;
}

}  // namespace tools
