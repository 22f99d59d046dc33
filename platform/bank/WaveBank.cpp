#include "platform/bank/WaveBank.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

BankReader OpenProgramBank() {
  const char* path = std::getenv("VELL_BANK");
  if (path && *path) return BankReader::OpenFile(path);
  return BankReader::FromMemory(EmbeddedBank());
}

bool LoadBankWave(uint32_t offset, std::vector<int16_t>& samples) {
  const BankReader bank = OpenProgramBank();
  if (!bank.IsOpen()) {
    static std::once_flag reported;
    std::call_once(reported, [&] {
      std::fprintf(stderr, "VELL_BANK: %s; sampled instruments stay silent\n", bank.Error().c_str());
    });
  }
  return LoadBankWave(bank, offset, samples);
}

}  // namespace platform
