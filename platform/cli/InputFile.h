// Reads one whole input: a file, or standard input for "-", up to a limit
// of what such an input can be.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace platform::cli {

// What an input can be at most: "a song", 835648527 bytes.
struct InputLimit {
  std::string_view what;
  size_t bytes = std::numeric_limits<size_t>::max();
};

// False with a message naming the input and the reason. An input larger than
// `limit` is refused without reading more than one byte past it: a file by
// its size before it is read, a pipe or a device (/dev/zero) once it runs
// over.
bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, const InputLimit& limit = {});

// The input as messages name it: "standard input" for "-".
std::string DescribeInput(const std::string& path);

}  // namespace platform::cli
