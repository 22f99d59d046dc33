// The one way bank bytes are read: a bank file or a bank held in memory,
// with every read checked against the bank's size. A read that would pass
// the end reads nothing and fails, so a corrupt count or offset can never
// cause a huge allocation or a partial wave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace synth::bank {

class BankReader {
 public:
  // A reader that opened nothing: every read fails.
  BankReader() = default;
  // Opens `path` for reading; on failure the reader is closed and Error()
  // says why.
  static BankReader OpenFile(const std::string& path);
  // Reads from bytes that outlive the reader (the bank built into the program).
  static BankReader FromMemory(std::span<const uint8_t> bytes);

  bool IsOpen() const { return file_ != nullptr || memoryOpen_; }
  uint64_t Size() const { return size_; }
  const std::string& Error() const { return error_; }
  const std::string& Name() const { return name_; }

  // Copies exactly `count` bytes at `offset` into `out`, or fails without
  // copying when the range is not wholly inside the bank.
  bool Read(uint64_t offset, void* out, size_t count) const;
  bool ReadU16(uint64_t offset, uint16_t& value) const;
  bool ReadU32(uint64_t offset, uint32_t& value) const;
  // True when [offset, offset + count) lies inside the bank.
  bool Holds(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::shared_ptr<std::FILE> file_;
  std::span<const uint8_t> memory_;
  bool memoryOpen_ = false;
  uint64_t size_ = 0;
  std::string name_;
  std::string error_;
};

}  // namespace synth::bank
