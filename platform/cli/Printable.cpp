#include "platform/cli/Printable.h"

#include <cstdio>

namespace platform::cli {

std::string Printable(const std::string& message) {
  std::string out;
  // Unsigned, so UTF-8 bytes from 0x80 up do not turn negative and get escaped; byte 0x1b becomes
  // \x1b.
  for (unsigned char c : message) {
    if (c < 0x20 && c != '\n' && c != '\t') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out;
}

}  // namespace platform::cli
