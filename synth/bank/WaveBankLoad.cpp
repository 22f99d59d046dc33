#include "synth/bank/WaveBank.h"

namespace synth::bank {

bool LoadBankWave(const BankReader& bank, uint32_t offset, std::vector<int16_t>& samples) {
  samples.clear();
  uint32_t count = 0;
  if (!bank.ReadU32(offset, count)) return false;
  const uint64_t frames = count / 2;
  // Checked before allocating: a wild count must not become a wild allocation.
  if (!bank.Holds(uint64_t(offset) + 4, frames * 2)) return false;
  std::vector<uint8_t> bytes(frames * 2);
  if (!bank.Read(uint64_t(offset) + 4, bytes.data(), bytes.size())) return false;
  samples.resize(frames);
  for (uint64_t i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return true;
}

}  // namespace synth::bank
