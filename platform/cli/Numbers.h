// Numbers given on a command line, read whole and in decimal: "3s" is no
// number, and a root key "060" is 60, not octal.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::cli {

// A finite decimal number such as "82", "-2.5" or "1e3".
bool ReadNumber(std::string_view text, double& value);

enum class WholeNumber { Ok, NotANumber, TooLarge };
// Digits only; TooLarge above `most`.
WholeNumber ReadWholeNumber(std::string_view text, uint64_t most, uint64_t& value);

}  // namespace platform::cli
