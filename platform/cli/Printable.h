// Text quoted from outside (arguments, file contents, environment values)
// made safe to print.
#pragma once

#include <string>

namespace platform::cli {

// Control bytes but line breaks and tabs shown as \xNN, so binary input can
// neither cut a message short nor reach the terminal as escape sequences.
std::string Printable(const std::string& message);

}  // namespace platform::cli
