/*
 * Builds one RuntimeSettings from the runtime's environment variables, starting from the struct's
 * own defaults. The two text parsers write their outputs only once the whole text has been
 * accepted, so a refused value leaves the default standing. The log switch is read through a
 * lookup of its own and does not pass through RuntimeSettings.
 */
#include "simhmd/RuntimeSettings.h"

#include <cstring>

namespace simhmd {
namespace {

std::string SizeText(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string StrideText(const DumpStride& stride) {
  // A frame count other than 0 wins over seconds; the default stride {0, 1.0} gives "1s".
  return stride.frames ? std::to_string(stride.frames) : std::to_string(int(stride.seconds)) + "s";
}

}  // namespace

bool ParseEyeSize(const char* text, uint32_t* width, uint32_t* height) {
  if (!text) return false;
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  // Splits at the first 'x': "1344x1600" gives "1344" here and "1600" from x + 1.
  std::string w(text, x);
  uint64_t pw = 0, ph = 0;
  if (!platform::ParseWholeNumber(w.c_str(), kSmallestEyeSide, kLargestEyeSide, &pw) ||
      !platform::ParseWholeNumber(x + 1, kSmallestEyeSide, kLargestEyeSide, &ph))
    return false;
  *width = static_cast<uint32_t>(pw);
  *height = static_cast<uint32_t>(ph);
  return true;
}

bool ParseDumpStride(const char* text, DumpStride* stride) {
  if (!text || !*text) return false;
  std::string digits(text);
  // A trailing 's' is cut off before the number is parsed: "5s" becomes {0, 5.0} and "5" becomes
  // {5, 0.0}.
  const bool inSeconds = digits.back() == 's';
  if (inSeconds) digits.pop_back();
  uint64_t n = 0;
  if (!platform::ParseWholeNumber(digits.c_str(), 1, inSeconds ? 3600 : (1u << 30), &n)) return false;
  *stride = inSeconds ? DumpStride{0, double(n)} : DumpStride{uint32_t(n), 0.0};
  return true;
}

bool ReadLogSetting(platform::EnvLookup lookup) { return platform::Settings(lookup).Flag("VELL_HMD_LOG", false); }

RuntimeSettings ReadRuntimeSettings(platform::EnvLookup lookup) {
  const platform::Settings settings(lookup);
  RuntimeSettings s;
  // The result is a position in the list, so "present" has to stay first.
  s.present = settings.Choice("VELL_HMD", {"present", "absent"}, 0, "present") == 0;
  settings.Parse(
      "VELL_HMD_EYE", [&](const char* v) { return ParseEyeSize(v, &s.eyeWidth, &s.eyeHeight); },
      "WIDTHxHEIGHT, each " + std::to_string(kSmallestEyeSide) + " to " + std::to_string(kLargestEyeSide),
      SizeText(s.eyeWidth, s.eyeHeight));
  s.preview = settings.Flag("VELL_HMD_PREVIEW", s.preview);
  if (const char* v = settings.Raw("VELL_HMD_DUMP")) s.dumpDirectory = v;
  settings.Parse(
      "VELL_HMD_DUMP_EVERY", [&](const char* v) { return ParseDumpStride(v, &s.dumpEvery); },
      "a number of frames N or of seconds Ns", StrideText(s.dumpEvery));
  s.lookAround = settings.Flag("VELL_HMD_LOOK", s.lookAround);
  s.printStats = settings.Flag("VELL_HMD_STATS", s.printStats);
  s.exitAfter = settings.Count("VELL_HMD_EXIT_AFTER", 1, 1u << 30, s.exitAfter, "no end from the runtime");
  return s;
}

}  // namespace simhmd
