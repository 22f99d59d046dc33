/*
 * Converts command-line text to numbers, checking the characters first and the range during or
 * after conversion.
 */
#include "platform/cli/Numbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace platform::cli {

bool ReadNumber(std::string_view text, double& value) {
  // strtod would also take hex, "inf" and leading blanks.
  if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return false;
  const std::string whole(text);
  char* end = nullptr;
  errno = 0;
  value = std::strtod(whole.c_str(), &end);
  // Rejects leftovers such as the second "e" in "1e3e", and "1e999", which overflows.
  return *end == '\0' && errno == 0 && std::isfinite(value);
}

WholeNumber ReadWholeNumber(std::string_view text, uint64_t most, uint64_t& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return WholeNumber::NotANumber;
  value = 0;
  for (char digit : text) {
    const uint64_t next = value * 10 + uint64_t(digit - '0');
    // `next` may have wrapped around, so `value` is tested first. With `most` 127, "128" fails at
    // its last digit, leaving 12 in `value`.
    if (value > (UINT64_MAX - 9) / 10 || next > most) return WholeNumber::TooLarge;
    value = next;
  }
  return WholeNumber::Ok;
}

}  // namespace platform::cli
