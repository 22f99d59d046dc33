// A bank as the sampled machines of one song read it: refused as a whole
// when it is not a DLS bank (random bytes, a folder, a truncated file), and
// a wave is handed out only at an offset where the bank really has one, so
// a bank made for another song is noticed instead of playing silence or
// noise. Offsets asked for in vain are kept for the message.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "synth/bank/BankReader.h"
#include "synth/bank/DlsIndex.h"
#include "synth/klyMachine.h"

namespace synth::bank {

class CheckedBank final : public synth::BankWaveReader {
 public:
  explicit CheckedBank(BankReader bank);

  // Empty when the bank is usable; else why not, naming the file.
  const std::string& Error() const { return error_; }
  const std::string& Name() const { return bank_.Name(); }
  const DlsIndex& Index() const { return index_; }

  bool HasWaveAt(uint32_t offset) const;
  // Fails, and remembers the offset, where the bank has no wave.
  bool ReadWave(uint32_t offset, std::vector<int16_t>& samples) const override;

  // Offsets asked for that hold no wave, in the order first asked.
  std::vector<uint32_t> MissingOffsets() const;
  // "FILE has no wave at offset 660, which the song names"; empty when
  // nothing was missing.
  std::string MissingMessage() const;

 private:
  void NoteMissing(uint32_t offset) const;

  BankReader bank_;
  DlsIndex index_;
  std::string error_;
  mutable std::mutex mutex_;
  mutable std::vector<uint32_t> missing_;
};

// "FILE has no wave at offset N, which the song names" for one or more offsets.
std::string MissingWavesMessage(const std::string& bankName, const std::vector<uint32_t>& offsets);

}  // namespace synth::bank
