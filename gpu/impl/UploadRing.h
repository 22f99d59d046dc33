// Host-visible memory handed out linearly for the dynamic-buffer contents of
// one submission. Each WriteDiscard map gets fresh bytes here, so draws
// recorded in the same command buffer each keep the values they were given.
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
};

class UploadRing {
 public:
  explicit UploadRing(VulkanCore* core) : core_(core) {}
  ~UploadRing();
  UploadRing(const UploadRing&) = delete;
  UploadRing& operator=(const UploadRing&) = delete;

  // False when no memory can be had.
  bool Allocate(VkDeviceSize size, VkDeviceSize alignment, RingSlice* out);
  // Call only once the GPU has finished every command that used the slices.
  void Reset();
  VkDeviceSize BytesInUse() const { return inUse_; }

 private:
  static constexpr VkDeviceSize kChunkSize = 1 << 20;
  struct Chunk {
    VulkanBuffer buffer;
    VkDeviceSize used = 0;
  };
  VulkanCore* core_;
  std::vector<Chunk> chunks_;
  size_t current_ = 0;
  VkDeviceSize inUse_ = 0;
};

}  // namespace gpu
