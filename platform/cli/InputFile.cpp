#include "platform/cli/InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::cli {

std::string DescribeInput(const std::string& path) { return path == "-" ? "standard input" : path; }

bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t block[65536];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  // fread on a folder fails with EISDIR here, not at fopen.
  const int readError = std::ferror(file) ? errno : 0;
  if (file != stdin) std::fclose(file);
  if (readError) {
    error = "cannot read " + DescribeInput(path) + ": " + std::strerror(readError);
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace platform::cli
