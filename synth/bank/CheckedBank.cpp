/*
 * Indexes a bank once at construction, then answers each wave request from that index. ReadWave
 * loads only offsets that match an indexed wave and records the others in missing_, from which
 * MissingMessage builds its text. The mutex guards missing_, the one member that const calls
 * change.
 */
#include "synth/bank/CheckedBank.h"

#include <algorithm>

#include "synth/bank/WaveBank.h"

namespace synth::bank {

// index_ reads from the member bank_, not the moved-from parameter, so bank_ must stay declared
// before index_.
CheckedBank::CheckedBank(BankReader bank) : bank_(std::move(bank)), index_(ReadDlsIndex(bank_)) {
  error_ = index_.error;
  if (error_.empty() && index_.waves.empty()) error_ = bank_.Name() + " holds no waves";
}

bool CheckedBank::HasWaveAt(uint32_t offset) const {
  return std::any_of(index_.waves.begin(), index_.waves.end(),
                     [offset](const DlsWave& wave) { return wave.dataOffset == offset; });
}

bool CheckedBank::ReadWave(uint32_t offset, std::vector<int16_t>& samples) const {
  samples.clear();
  if (error_.empty() && HasWaveAt(offset)) return LoadBankWave(bank_, offset, samples);
  // An unusable bank lands here for every offset. A wave that is indexed but fails to load returns
  // false without being noted.
  NoteMissing(offset);
  return false;
}

void CheckedBank::NoteMissing(uint32_t offset) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(missing_.begin(), missing_.end(), offset) == missing_.end()) missing_.push_back(offset);
}

std::vector<uint32_t> CheckedBank::MissingOffsets() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return missing_;
}

std::string CheckedBank::MissingMessage() const {
  // Works on a copy, as MissingOffsets takes the lock itself and the mutex is not recursive.
  const std::vector<uint32_t> missing = MissingOffsets();
  return missing.empty() ? std::string() : MissingWavesMessage(Name(), missing);
}

std::string MissingWavesMessage(const std::string& bankName, const std::vector<uint32_t>& offsets) {
  std::string list;
  for (uint32_t offset : offsets) list += (list.empty() ? "" : ", ") + std::to_string(offset);
  return bankName + (offsets.size() == 1 ? " has no wave at offset " : " has no waves at offsets ") + list +
         ", which the song names";
}

}  // namespace synth::bank
