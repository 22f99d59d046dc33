/*
 * Hands out and takes back byte ranges of one memory block by editing an address-ordered list of
 * the free ones. Take cuts a piece out of a free range and returns what is left on either side;
 * Give puts a piece back and joins it to any free range it touches, so the list returns to a
 * single range once everything is given back.
 */
#include "gpu/impl/BlockSpace.h"

#include <algorithm>

namespace gpu {

std::optional<uint64_t> BlockSpace::Take(uint64_t size, uint64_t alignment) {
  if (size == 0 || alignment == 0 || (alignment & (alignment - 1))) return std::nullopt;
  // With a free range at 4 of 100 bytes, 32 bytes aligned to 16 start at 16, leaving 12 bytes at 4
  // and 56 bytes at 48.
  for (size_t i = 0; i < free_.size(); ++i) {
    Range& r = free_[i];
    const uint64_t start = (r.offset + alignment - 1) & ~(alignment - 1);
    const uint64_t end = r.offset + r.size;
    // Testing start against the range first catches rounding that wrapped past 64 bits and keeps
    // the unsigned subtraction from underflowing.
    if (start < r.offset || start > end || end - start < size) continue;
    // What is left before the aligned start and after the end stays free.
    const Range before{r.offset, start - r.offset};
    const Range after{start + size, end - start - size};
    free_.erase(free_.begin() + static_cast<std::ptrdiff_t>(i));
    auto at = free_.begin() + static_cast<std::ptrdiff_t>(i);
    // The later piece goes in first, and the earlier one is then inserted in front of it, which
    // keeps address order.
    if (after.size) at = free_.insert(at, after);
    if (before.size) free_.insert(at, before);
    return start;
  }
  return std::nullopt;
}

void BlockSpace::Give(uint64_t offset, uint64_t size) {
  auto next =
      std::lower_bound(free_.begin(), free_.end(), offset, [](const Range& r, uint64_t at) { return r.offset < at; });
  auto at = free_.insert(next, Range{offset, size});
  // Merge with the following range, then with the preceding one.
  auto following = at + 1;
  // Joining the following range first lets the preceding one absorb both in one step.
  if (following != free_.end() && at->offset + at->size == following->offset) {
    at->size += following->size;
    free_.erase(following);
  }
  if (at != free_.begin()) {
    auto preceding = at - 1;
    if (preceding->offset + preceding->size == at->offset) {
      preceding->size += at->size;
      free_.erase(at);
    }
  }
}

uint64_t BlockSpace::FreeBytes() const {
  uint64_t total = 0;
  for (const Range& r : free_) total += r.size;
  return total;
}

}  // namespace gpu
