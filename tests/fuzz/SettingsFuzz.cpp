// The VELL_* settings reader, given any value: a flag, a count and a choice
// take exactly the words and numbers their rules allow and fall back
// otherwise, and a refusal is one printable line that names the setting.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Settings.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string g_value;

const char* Lookup(const char*) { return g_value.c_str(); }

bool Digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first two bytes pick a count's range; the rest is the value, as a
  // C string from the environment holds it.
  if (size < 2) return 0;
  const uint32_t minimum = data[0] % 8, maximum = minimum + uint32_t(data[1]) * 1000;
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  g_value = bytes.substr(0, bytes.find('\0'));

  std::vector<std::string> lines;
  platform::SetLogSink([&lines](platform::LogLevel, const std::string& line) { lines.push_back(line); });
  const platform::Settings settings(Lookup);
  const bool unset = g_value.empty();

  const bool flag = settings.Flag("VELL_FUZZ_FLAG", true);
  const bool on = g_value == "1" || g_value == "on" || g_value == "yes";
  const bool off = g_value == "0" || g_value == "off" || g_value == "no";
  FUZZ_EXPECT(flag == (on || !off), "a flag is on for its words, off for its words, else its fallback");

  const uint32_t count = settings.Count("VELL_FUZZ_COUNT", minimum, maximum, maximum + 1);
  uint64_t parsed = 0;
  const bool number = platform::ParseWholeNumber(g_value.c_str(), minimum, maximum, &parsed);
  bool inRange = Digits(g_value);
  if (inRange) {
    const std::string trimmed = g_value.substr(std::min(g_value.find_first_not_of('0'), g_value.size() - 1));
    inRange = trimmed.size() <= 6 && std::stoul(trimmed) >= minimum && std::stoul(trimmed) <= maximum;
  }
  FUZZ_EXPECT(number == inRange, "a count is a decimal whole number within its range, nothing else");
  FUZZ_EXPECT(count == (number ? parsed : maximum + 1), "a count refused is its fallback");

  const int choice = settings.Choice("VELL_FUZZ_CHOICE", {"flat", "left", "both"}, -1, "flat");
  const int expected = g_value == "flat" ? 0 : g_value == "left" ? 1 : g_value == "both" ? 2 : -1;
  FUZZ_EXPECT(choice == expected, "a choice is one of its words exactly");

  const size_t refusals = size_t(!unset && !on && !off) + size_t(!unset && !number) + size_t(!unset && expected < 0);
  FUZZ_EXPECT(lines.size() == refusals, "every refused value is said once");
  for (const std::string& line : lines) {
    FUZZ_EXPECT(line.rfind("ignoring VELL_FUZZ_", 0) == 0, "a refusal names the setting");
    for (unsigned char c : line) FUZZ_EXPECT(c >= 0x20, "a refusal is one printable line");
  }
  platform::SetLogSink({});
  return 0;
}
