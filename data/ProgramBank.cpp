#include "data/ProgramBank.h"

#include <mutex>
#include <set>
#include <string>

#include "platform/Log.h"
#include "platform/Settings.h"
#include "synth/bank/CheckedBank.h"

namespace data {
namespace {

constexpr const char* kBankSetting = "VELL_BANK";

// Each distinct problem once: the song reads many waves from the same bank.
void WarnOnce(const char* tag, const std::string& message) {
  static std::mutex mutex;
  static std::set<std::string> said;
  const std::lock_guard<std::mutex> lock(mutex);
  if (said.insert(std::string(tag) + ": " + message).second)
    platform::Log(tag, platform::LogLevel::Warning, "%s", message.c_str());
}

}  // namespace

synth::bank::BankReader OpenProgramBank() {
  const char* path = platform::Settings().Raw(kBankSetting);
  if (path) return synth::bank::BankReader::OpenFile(path);
  return synth::bank::BankReader::FromMemory(EmbeddedBank());
}

bool LoadBankWave(uint32_t offset, std::vector<int16_t>& samples) {
  const synth::bank::BankReader builtIn = synth::bank::BankReader::FromMemory(EmbeddedBank());
  const char* path = platform::Settings().Raw(kBankSetting);
  if (!path) return LoadBankWave(builtIn, offset, samples);
  // The setting is read on every load so a test can change it between songs.
  const synth::bank::CheckedBank bank(synth::bank::BankReader::OpenFile(path));
  if (!bank.Error().empty()) {
    // The music plays on: a broken setting must not silence the show. Said
    // in the words every refused setting uses.
    WarnOnce("", platform::Settings::RefusalText(kBankSetting, path, "a bank file (" + bank.Error() + ")",
                                                 "the built-in bank"));
    return LoadBankWave(builtIn, offset, samples);
  }
  if (bank.ReadWave(offset, samples)) return true;
  WarnOnce(kBankSetting, bank.MissingMessage() + "; that instrument stays silent");
  return false;
}

}  // namespace data
