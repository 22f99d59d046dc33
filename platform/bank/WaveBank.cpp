#include "platform/bank/WaveBank.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/Settings.h"

namespace platform {
namespace {

constexpr const char* kBankSetting = "VELL_BANK";

// Why the setting cannot name the program's bank file, or empty. Whether the
// file's content is a bank is for the bank's reader to say.
std::string FileProblem(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return {};
}

}  // namespace

BankReader OpenProgramBank() {
  const char* path = Settings().Raw(kBankSetting);
  if (!path) return BankReader::FromMemory(EmbeddedBank());
  if (!FileProblem(path).empty()) return BankReader();
  return BankReader::OpenFile(path);
}

bool LoadBankWave(uint32_t offset, std::vector<int16_t>& samples) {
  const BankReader bank = OpenProgramBank();
  if (!bank.IsOpen()) {
    static std::once_flag reported;
    std::call_once(reported, [&] {
      const char* path = Settings().Raw(kBankSetting);
      std::string problem = path ? FileProblem(path) : std::string();
      if (problem.empty()) problem = bank.Error();
      Settings::Refuse(kBankSetting, path ? path : "", "a readable bank file (" + problem + ")",
                       "no bank, so the sampled instruments are silent");
    });
  }
  return LoadBankWave(bank, offset, samples);
}

}  // namespace platform
