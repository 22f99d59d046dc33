// Host-visible memory handed out linearly, in chunks, for whatever a
// submission reads that the CPU wrote: the contents of dynamic buffers (each
// WriteDiscard map renames the buffer into a fresh slice) and staging for
// uploads recorded into the stream. A chunk is written again only once every
// submission that may read it has completed: each allocation tags its chunk
// with the submission being recorded, and a chunk that still holds a
// buffer's current contents (pinned) is skipped until that buffer moves on.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

#include "gpu/impl/VulkanCore.h"

namespace gpu {

struct RingSlice {
  VkBuffer buffer = VK_NULL_HANDLE;
  VkDeviceSize offset = 0;
  uint8_t* data = nullptr;
  uint32_t chunk = 0;
};

class UploadRing {
 public:
  explicit UploadRing(VulkanCore* core) : core_(core) {}
  ~UploadRing();
  UploadRing(const UploadRing&) = delete;
  UploadRing& operator=(const UploadRing&) = delete;

  // Memory the submission being recorded may read. False when none can be had.
  bool Allocate(VkDeviceSize size, VkDeviceSize alignment, RingSlice* out);
  // A buffer's current contents live in `chunk` (Pin) or no longer do (Unpin;
  // the chunk then waits for the submission being recorded, the buffer's
  // last possible reader).
  void Pin(uint32_t chunk);
  void Unpin(uint32_t chunk);

  size_t chunkCount() const { return chunks_.size(); }

 private:
  static constexpr VkDeviceSize kChunkSize = 1 << 20;
  struct Chunk {
    VulkanBuffer buffer;
    VkDeviceSize used = 0;
    Serial lastUse = 0;
    uint32_t pins = 0;
  };
  bool Take(Chunk& chunk, VkDeviceSize size, VkDeviceSize alignment, RingSlice* out);
  bool Reusable(Chunk& chunk) const;

  VulkanCore* core_;
  std::vector<Chunk> chunks_;
  size_t current_ = 0;
};

}  // namespace gpu
