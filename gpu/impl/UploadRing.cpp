#include "gpu/impl/UploadRing.h"

namespace gpu {

UploadRing::~UploadRing() {
  for (Chunk& c : chunks_) core_->DestroyBuffer(&c.buffer);
}

bool UploadRing::Allocate(VkDeviceSize size, VkDeviceSize alignment, RingSlice* out) {
  if (alignment == 0) alignment = 1;
  for (; current_ < chunks_.size(); ++current_) {
    Chunk& c = chunks_[current_];
    const VkDeviceSize start = (c.used + alignment - 1) / alignment * alignment;
    if (start + size <= c.buffer.size) {
      c.used = start + size;
      inUse_ += size;
      *out = {c.buffer.buffer, start, static_cast<uint8_t*>(c.buffer.mapped) + start};
      return true;
    }
  }
  Chunk chunk;
  const VkDeviceSize chunkSize = size > kChunkSize ? size : kChunkSize;
  if (!core_->CreateBuffer(
          chunkSize,
          VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
          &chunk.buffer))
    return false;
  chunk.used = size;
  inUse_ += size;
  *out = {chunk.buffer.buffer, 0, static_cast<uint8_t*>(chunk.buffer.mapped)};
  chunks_.push_back(chunk);
  current_ = chunks_.size() - 1;
  return true;
}

void UploadRing::Reset() {
  for (Chunk& c : chunks_) c.used = 0;
  current_ = 0;
  inUse_ = 0;
}

}  // namespace gpu
