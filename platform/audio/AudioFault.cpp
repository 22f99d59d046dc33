/*
 * Turns the fault setting's text into an AudioFaultPlan. The text is split at commas and each
 * entry at colons, and the fields must then match one of two forms exactly. The result is all or
 * nothing: one bad entry also discards the good ones before it.
 */
#include "platform/audio/AudioFault.h"

#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Settings.h"

namespace platform::audio {

namespace {

// Empty pieces are kept and empty text gives one empty piece, so the result has a first element
// whatever the input.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t at = 0;;) {
    const size_t next = text.find(separator, at);
    parts.push_back(text.substr(at, next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

bool ParseSeconds(std::string_view text, double& value) {
  // strtod wants a terminated string; the fields are short.
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  // Requiring the parse to reach the end rejects "10s"; the range test also rejects NaN and
  // infinity.
  return !copy.empty() && end == copy.c_str() + copy.size() && value >= 0.0 && value < 1e6;
}

bool ParseStallMilliseconds(std::string_view text, uint32_t& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 1 && value <= kMaxStallMilliseconds;
}

const std::string kExpected = "comma-separated drop-at:SECONDS and stall-at:SECONDS:MILLISECONDS (1 to " +
                              std::to_string(kMaxStallMilliseconds) + " ms)";

}  // namespace

bool ParseAudioFaultPlan(std::string_view text, AudioFaultPlan& plan, std::string& error) {
  // The number parsers can write a value they then reject, so they fill a local plan. A repeated
  // entry overwrites the earlier one: drop-at:5,drop-at:9 gives 9.
  AudioFaultPlan parsed;
  for (std::string_view entry : Split(text, ',')) {
    const std::vector<std::string_view> fields = Split(entry, ':');
    if (fields[0] == "drop-at" && fields.size() == 2 && ParseSeconds(fields[1], parsed.dropAtSeconds)) continue;
    if (fields[0] == "stall-at" && fields.size() == 3 && ParseSeconds(fields[1], parsed.stallAtSeconds) &&
        ParseStallMilliseconds(fields[2], parsed.stallMilliseconds))
      continue;
    error = "'" + std::string(entry) + "' is not one of " + kExpected;
    plan = AudioFaultPlan{};
    return false;
  }
  plan = parsed;
  return true;
}

AudioFaultPlan AudioFaultPlanFromEnvironment() {
  AudioFaultPlan plan;
  std::string error;
  platform::Settings().Parse(
      "VELL_AUDIO_FAULT", [&](const char* text) { return ParseAudioFaultPlan(text, plan, error); }, kExpected,
      "no injected faults");
  return plan;
}

}  // namespace platform::audio
