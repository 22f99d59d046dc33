#include "platform/bank/WaveBank.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/bank/CheckedBank.h"

namespace platform {
namespace {

// Each distinct problem once: the song reads many waves from the same bank.
void WarnOnce(const std::string& message) {
  static std::mutex mutex;
  static std::set<std::string> said;
  const std::lock_guard<std::mutex> lock(mutex);
  if (said.insert(message).second) std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace

BankReader OpenProgramBank() {
  const char* path = std::getenv("VELL_BANK");
  if (path && *path) return BankReader::OpenFile(path);
  return BankReader::FromMemory(EmbeddedBank());
}

bool LoadBankWave(uint32_t offset, std::vector<int16_t>& samples) {
  const BankReader builtIn = BankReader::FromMemory(EmbeddedBank());
  const char* path = std::getenv("VELL_BANK");
  if (!path || !*path) return LoadBankWave(builtIn, offset, samples);
  // The setting is read on every load so a test can change it between songs.
  const CheckedBank bank(BankReader::OpenFile(path));
  if (!bank.Error().empty()) {
    // The music plays on: a broken setting must not silence the show.
    WarnOnce(std::string("ignoring VELL_BANK=") + path + ": " + bank.Error() + "; using the built-in bank");
    return LoadBankWave(builtIn, offset, samples);
  }
  if (bank.ReadWave(offset, samples)) return true;
  WarnOnce("VELL_BANK: " + bank.MissingMessage() + "; that instrument stays silent");
  return false;
}

}  // namespace platform
