// The free space of one memory block: ranges handed out at the alignment
// asked for, given back in any order and merged with their free neighbours.
// First fit over a list kept in address order; a block holds a few hundred
// small resources at most, so the walk costs nothing beside the allocation
// it saves. Pure bookkeeping: no Vulkan call.
#pragma once

#include "gpu/impl/Private.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace gpu {

class BlockSpace {
 public:
  explicit BlockSpace(uint64_t size) : size_(size), free_{{0, size}} {}

  // The offset of `size` bytes at a multiple of `alignment` (a power of two),
  // or nothing when no free range holds them.
  std::optional<uint64_t> Take(uint64_t size, uint64_t alignment);
  // Gives back what Take handed out at `offset`, `size` bytes as asked.
  void Give(uint64_t offset, uint64_t size);

  bool Empty() const { return free_.size() == 1 && free_[0].offset == 0 && free_[0].size == size_; }
  uint64_t Size() const { return size_; }
  uint64_t FreeBytes() const;

 private:
  struct Range {
    uint64_t offset;
    uint64_t size;
  };
  uint64_t size_;
  std::vector<Range> free_;  // in address order, never two adjacent
};

}  // namespace gpu
