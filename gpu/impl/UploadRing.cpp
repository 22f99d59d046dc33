/*
 * Carves aligned slices out of mapped chunks. Allocate tries the current chunk, then looks round
 * the ring for one that is finished with, then creates another; Take does the carving and tagging,
 * while Pin and Unpin hold a chunk back from reuse.
 */
#include "gpu/impl/UploadRing.h"

#include <algorithm>

namespace gpu {

UploadRing::~UploadRing() {
  for (Chunk& c : chunks_) core_->DestroyBuffer(&c.buffer);
}

bool UploadRing::Take(Chunk& c, VkDeviceSize size, VkDeviceSize alignment, RingSlice* out) {
  // Rounds up to the alignment: 100 bytes used with alignment 256 gives (100 + 255) / 256 * 256 =
  // 256.
  const VkDeviceSize start = (c.used + alignment - 1) / alignment * alignment;
  if (start + size > c.buffer.size) return false;
  c.used = start + size;
  c.lastUse = core_->timeline.recording();
  *out = {c.buffer.buffer, start, static_cast<uint8_t*>(c.buffer.mapped) + start,
          static_cast<uint32_t>(&c - chunks_.data())};
  return true;
}

bool UploadRing::Reusable(Chunk& c) const { return c.pins == 0 && core_->timeline.IsComplete(c.lastUse); }

bool UploadRing::Allocate(VkDeviceSize size, VkDeviceSize alignment, RingSlice* out) {
  if (alignment == 0) alignment = 1;
  if (current_ < chunks_.size() && Take(chunks_[current_], size, alignment, out)) return true;
  // The next chunk round the ring that no submission still reads.
  for (size_t step = 1; step <= chunks_.size(); ++step) {
    const size_t i = (current_ + step) % chunks_.size();
    Chunk& c = chunks_[i];
    // Once emptied, a chunk of at least `size` bytes fits the slice at offset 0, so the Take below
    // succeeds.
    if (c.buffer.size < size || !Reusable(c)) continue;
    c.used = 0;
    current_ = i;
    return Take(c, size, alignment, out);
  }
  Chunk chunk;
  const VkDeviceSize chunkSize = size > kChunkSize ? size : kChunkSize;
  if (!core_->CreateBuffer(chunkSize,
                           VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT |
                               VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                           &chunk.buffer))
    return false;
  chunks_.push_back(chunk);
  current_ = chunks_.size() - 1;
  return Take(chunks_.back(), size, alignment, out);
}

void UploadRing::Pin(uint32_t chunk) { ++chunks_[chunk].pins; }

void UploadRing::Unpin(uint32_t chunk) {
  Chunk& c = chunks_[chunk];
  --c.pins;
  // Keeping the larger number means that unpinning never shortens the wait an earlier Take has
  // set.
  c.lastUse = std::max(c.lastUse, core_->NewestUse());
}

}  // namespace gpu
