/*
 * Reads settings by name through a replaceable lookup and turns their text into flags, counts,
 * choices or whatever a caller's parser accepts. The typed readers share one path: Raw fetches the
 * text, an unset value quietly gives the fallback, and a value that does not fit goes to Refuse,
 * which logs a warning before the fallback is used.
 */
#include "platform/Settings.h"

#include <cstdlib>
#include <cstring>

#include "platform/Log.h"
#include "platform/cli/Numbers.h"
#include "platform/cli/Printable.h"

namespace platform {
namespace {

const char* FromEnvironment(const char* name) { return std::getenv(name); }

bool OneOf(const char* text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (std::strcmp(text, w) == 0) return true;
  return false;
}

}  // namespace

bool ParseWholeNumber(const char* text, uint64_t minimum, uint64_t maximum, uint64_t* out) {
  uint64_t value = 0;
  // The reader is given only the maximum, so the minimum is checked here. `out` is left untouched
  // on failure.
  if (!text || cli::ReadWholeNumber(text, maximum, value) != cli::WholeNumber::Ok || value < minimum) return false;
  *out = value;
  return true;
}

// A null lookup means the process environment.
Settings::Settings(EnvLookup lookup) : lookup_(lookup ? lookup : FromEnvironment) {}

const char* Settings::Raw(const char* name) const {
  const char* value = lookup_(name);
  // A variable set to nothing counts as unset, so it gives the fallback without a warning.
  return value && *value ? value : nullptr;
}

std::string Settings::RefusalText(const char* name, const char* value, const std::string& expected,
                                  const std::string& fallbackText) {
  // The value, and what it names, come from outside: shown printable, and
  // on the one line, so a value cannot make a line of its own.
  std::string shown;
  // A value of 4, a newline and 5 is shown as 4\x0a5.
  for (const char* c = value; *c; ++c)
    shown += *c == '\n' ? std::string("\\x0a") : *c == '\t' ? "\\x09" : std::string(1, *c);
  return cli::Printable(std::string("ignoring ") + name + "=" + shown + ": expected " + expected + "; using " +
                        fallbackText);
}

void Settings::Refuse(const char* name, const char* value, const std::string& expected,
                      const std::string& fallbackText) {
  // The words name the setting themselves: the line has no tag in front.
  Log("", LogLevel::Warning, "%s", RefusalText(name, value, expected, fallbackText).c_str());
}

bool Settings::Flag(const char* name, bool fallback) const {
  const char* value = Raw(name);
  if (!value) return fallback;
  // The match is exact, case included: "ON" is refused and the fallback used.
  if (OneOf(value, {"1", "on", "yes"})) return true;
  if (OneOf(value, {"0", "off", "no"})) return false;
  Refuse(name, value, "1 or 0 (on or off)", fallback ? "on" : "off");
  return fallback;
}

uint32_t Settings::Count(const char* name, uint32_t minimum, uint32_t maximum, uint32_t fallback,
                         const char* fallbackText) const {
  const char* value = Raw(name);
  if (!value) return fallback;
  uint64_t parsed = 0;
  // The cast loses nothing, as `maximum` is itself 32 bits wide.
  if (ParseWholeNumber(value, minimum, maximum, &parsed)) return static_cast<uint32_t>(parsed);
  Refuse(name, value, "a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum),
         fallbackText ? fallbackText : std::to_string(fallback));
  return fallback;
}

// Returns the position of the matching word in `choices`, so the caller's numbering must follow
// the list's order. `fallback` is returned as given, without a check against the list.
int Settings::Choice(const char* name, std::initializer_list<const char*> choices, int fallback,
                     const char* fallbackText) const {
  const char* value = Raw(name);
  if (!value) return fallback;
  int index = 0;
  std::string expected;
  for (const char* c : choices) {
    if (std::strcmp(value, c) == 0) return index;
    // Builds the list for the warning while searching: three words read "a, b or c", two read "a
    // or b".
    expected += (index == 0 ? "" : index + 1 == int(choices.size()) ? " or " : ", ") + std::string(c);
    ++index;
  }
  // Unlike in Count, no text is made from the fallback number, so `fallbackText` must not be null
  // here.
  Refuse(name, value, expected, fallbackText);
  return fallback;
}

// False means either unset or refused, so the caller needs its fallback in place beforehand, and
// `parse` should store nothing when it returns false.
bool Settings::Parse(const char* name, const std::function<bool(const char*)>& parse, const std::string& expected,
                     const std::string& fallbackText) const {
  const char* value = Raw(name);
  if (!value) return false;
  if (parse(value)) return true;
  Refuse(name, value, expected, fallbackText);
  return false;
}

}  // namespace platform
