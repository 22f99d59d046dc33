#include "platform/cli/InputFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform::cli {
namespace {

std::string TooLarge(const std::string& path, const InputLimit& limit) {
  return DescribeInput(path) + " is larger than " + std::string(limit.what) + " can be (at most " +
         std::to_string(limit.bytes) + " bytes)";
}

}  // namespace

std::string DescribeInput(const std::string& path) { return path == "-" ? "standard input" : path; }

bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, const InputLimit& limit) {
  bytes.clear();
  std::FILE* file = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  auto finish = [&](const std::string& failure) {
    if (file != stdin) std::fclose(file);
    if (failure.empty()) return true;
    error = failure;
    bytes.clear();
    return false;
  };
  // A file says its size; a pipe or a device has to be read to learn it.
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    if (uint64_t(info.st_size) > limit.bytes) return finish(TooLarge(path, limit));
    bytes.reserve(size_t(info.st_size));
  }
  uint8_t block[65536];
  for (;;) {
    // One byte past the limit is enough to know the input is too large.
    const size_t room = limit.bytes - std::min(limit.bytes, bytes.size());
    const size_t want = room < sizeof block ? room + 1 : sizeof block;
    const size_t got = std::fread(block, 1, want, file);
    if (got == 0) break;
    if (got > room) return finish(TooLarge(path, limit));
    bytes.insert(bytes.end(), block, block + got);
  }
  // fread on a folder fails with EISDIR here, not at fopen.
  if (std::ferror(file)) return finish("cannot read " + DescribeInput(path) + ": " + std::strerror(errno));
  return finish("");
}

}  // namespace platform::cli
