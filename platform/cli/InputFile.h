// Reads one whole input: a file, or standard input for "-".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::cli {

// False with a message naming the input and the reason.
bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The input as messages name it: "standard input" for "-".
std::string DescribeInput(const std::string& path);

}  // namespace platform::cli
