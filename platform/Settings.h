// The VELL_* settings read from the environment. Every reader goes through
// here, so a value that cannot be used is always refused the same way, on
// stderr, saying what was expected and what is used instead:
//   ignoring VELL_X=value: expected ...; using ...
// An empty value counts as unset, as it does for most environment settings.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace platform {

// Returns the value of a variable or null; the default reads the process
// environment. Tests pass a table of their own.
using EnvLookup = const char* (*)(const char* name);

class Settings {
 public:
  explicit Settings(EnvLookup lookup = nullptr);

  // The value as given, or null when unset or empty.
  const char* Raw(const char* name) const;

  // 1/on/yes or 0/off/no.
  bool Flag(const char* name, bool fallback) const;
  // A decimal whole number in minimum .. maximum. `fallbackText` says what
  // the fallback means when the number alone would not.
  uint32_t Count(const char* name, uint32_t minimum, uint32_t maximum, uint32_t fallback,
                 const char* fallbackText = nullptr) const;
  // One of `choices`; its index, or `fallback` (with `fallbackText` saying
  // what that means) when unset or refused.
  int Choice(const char* name, std::initializer_list<const char*> choices, int fallback,
             const char* fallbackText) const;
  // Any other form: `parse` takes the text and returns true when it could
  // use it. False (and the refusal printed) when the value was refused;
  // also false, silently, when unset.
  bool Parse(const char* name, const std::function<bool(const char*)>& parse, const std::string& expected,
             const std::string& fallbackText) const;

  // The one refusal message, for readers that find out late that a value
  // cannot be used (e.g. a size the device does not allow).
  static void Refuse(const char* name, const char* value, const std::string& expected, const std::string& fallbackText);
  // The same words, for a reader that prints them its own way (e.g. once).
  static std::string RefusalText(const char* name, const char* value, const std::string& expected,
                                 const std::string& fallbackText);

 private:
  EnvLookup lookup_;
};

// A decimal whole number in minimum .. maximum, nothing else around it.
bool ParseWholeNumber(const char* text, uint64_t minimum, uint64_t maximum, uint64_t* out);

}  // namespace platform
