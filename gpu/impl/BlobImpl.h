// A blob that owns its bytes: compiled code or a compiler message.
#pragma once

#include "gpu/impl/Private.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gpu/Gpu.h"

namespace gpu {

class BlobImpl final : public Blob {
 public:
  explicit BlobImpl(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  explicit BlobImpl(const std::string& text) : bytes_(text.begin(), text.end()) { bytes_.push_back(0); }
  const void* GetBufferPointer() const override { return bytes_.data(); }
  size_t GetBufferSize() const override { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace gpu
