/*
 * Serves byte ranges of a bank from an open file or from a span in memory, behind one checked
 * Read. OpenFile and FromMemory set size_, which Holds tests each request against, and ReadU16 and
 * ReadU32 build little-endian numbers on top of Read. Copies of a reader share one FILE and its
 * position, so each file read seeks first.
 */
#include "synth/bank/BankReader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace synth::bank {
namespace {

// The error_code overload reports a missing path as false instead of throwing.
bool IsFolder(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_directory(std::filesystem::u8path(path), ignored);
}

}  // namespace

BankReader BankReader::OpenFile(const std::string& path) {
  BankReader reader;
  reader.name_ = path;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    // Windows refuses to open a folder at all, with "Permission denied".
    const int openError = errno;
    // errno was saved beforehand because the file system query in IsFolder may overwrite it.
    reader.error_ =
        "cannot open bank '" + path + "': " + (IsFolder(path) ? "it is a folder" : std::strerror(openError));
    return reader;
  }
  // Owned from here on, so each early return below closes the file.
  std::shared_ptr<std::FILE> file(f, FileCloser());
  // A folder opens like a file here; only its reads would fail.
  struct stat info;
  if (fstat(fileno(f), &info) != 0) {
    reader.error_ = "cannot open bank '" + path + "': " + std::strerror(errno);
    return reader;
  }
  if (!S_ISREG(info.st_mode)) {
    reader.error_ =
        "cannot open bank '" + path + "': " + (S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file");
    return reader;
  }
  if (fseeko(f, 0, SEEK_END) != 0) {
    reader.error_ = "cannot seek in bank '" + path + "'";
    return reader;
  }
  const off_t end = ftello(f);
  if (end < 0) {
    reader.error_ = "cannot size bank '" + path + "'";
    return reader;
  }
  // Handed over only after every check has passed, so a failed reader still has no file_ and
  // IsOpen() stays false.
  reader.file_ = std::move(file);
  reader.size_ = static_cast<uint64_t>(end);
  return reader;
}

BankReader BankReader::FromMemory(std::span<const uint8_t> bytes) {
  BankReader reader;
  reader.name_ = "built-in bank";
  reader.memory_ = bytes;
  // A separate flag, so that an empty span still counts as open, with size 0.
  reader.memoryOpen_ = true;
  reader.size_ = bytes.size();
  return reader;
}

bool BankReader::Read(uint64_t offset, void* out, size_t count) const {
  if (!IsOpen() || !Holds(offset, count)) return false;
  // An empty range is valid even at the very end of the bank, and returning here leaves `out`
  // untouched.
  if (count == 0) return true;
  if (memoryOpen_) {
    std::memcpy(out, memory_.data() + offset, count);
    return true;
  }
  std::FILE* f = file_.get();
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, count, f) == count;
}

bool BankReader::ReadU16(uint64_t offset, uint16_t& value) const {
  uint8_t b[2];
  if (!Read(offset, b, 2)) return false;
  // The low byte comes first: 0x34 0x12 reads as 0x1234. On failure `value` keeps what it had.
  value = static_cast<uint16_t>(b[0] | b[1] << 8);
  return true;
}

bool BankReader::ReadU32(uint64_t offset, uint32_t& value) const {
  uint8_t b[4];
  if (!Read(offset, b, 4)) return false;
  // Widened before shifting, since a top byte of 0x80 or more shifted by 24 would not fit a signed
  // int.
  value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

}  // namespace synth::bank
