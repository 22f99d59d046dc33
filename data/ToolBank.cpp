/*
 * Picks one bank source in a fixed order, opens it through CheckedBank and returns it only when
 * the check left no error. Unlike LoadBankWave it never falls back to the built-in bank: a bad
 * choice gives null and a message that starts with its source.
 */
#include "data/ToolBank.h"

#include "platform/Settings.h"
#include "data/ProgramBank.h"

namespace data {

std::unique_ptr<synth::bank::CheckedBank> OpenToolBank(const std::string& path, std::string& error) {
  const char* setting = platform::Settings().Raw("VELL_BANK");
  std::string source;
  std::unique_ptr<synth::bank::CheckedBank> bank;
  if (!path.empty()) {
    source = "--bank";
    bank = std::make_unique<synth::bank::CheckedBank>(synth::bank::BankReader::OpenFile(path));
  } else if (setting) {
    source = std::string("VELL_BANK=") + setting;
    bank = std::make_unique<synth::bank::CheckedBank>(synth::bank::BankReader::OpenFile(setting));
  } else {
    source = "built-in bank";
    bank = std::make_unique<synth::bank::CheckedBank>(synth::bank::BankReader::FromMemory(EmbeddedBank()));
  }
  if (bank->Error().empty()) return bank;
  error = source + ": " + bank->Error();
  return nullptr;
}

}  // namespace data
