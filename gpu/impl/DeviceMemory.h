// The device's memory: every image and buffer gets its memory here, in the
// type MemoryChooser names for its use, falling back to the next type when a
// heap is full (one line the first time, never a failed show).
//
// Small resources share blocks: anything under kOwnAllocationFrom is placed
// in a block of its memory type and kind (linear buffers and optimal images
// apart, so bufferImageGranularity never matters), and only larger ones get
// an allocation of their own. So no allocation is ever smaller than 256 KiB
// and no resource smaller than 1 MiB sits alone in one. Host-visible blocks
// stay mapped for life and every slice carries its own pointer.
//
// The Vulkan calls go through MemorySource, so the placing and the fallback
// are tested on made-up heaps without a device.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/impl/BlockSpace.h"
#include "gpu/impl/MemoryChooser.h"

namespace gpu {

// Resources of at least this size get an allocation of their own.
constexpr VkDeviceSize kOwnAllocationFrom = VkDeviceSize{1} << 20;
// The size of a shared block, less on small heaps (a 256 MiB BAR window gets
// 16 MiB blocks); never below kOwnAllocationFrom.
constexpr VkDeviceSize kBlockSize = VkDeviceSize{32} << 20;

// What the allocator asks of the device.
class MemorySource {
 public:
  virtual ~MemorySource() = default;
  virtual VkResult Allocate(uint32_t type, VkDeviceSize size, VkDeviceMemory* out) = 0;
  virtual void Free(VkDeviceMemory memory) = 0;
  virtual VkResult Map(VkDeviceMemory memory, void** out) = 0;
};

// One resource's memory.
struct MemorySlice {
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkDeviceSize offset = 0;
  VkDeviceSize size = 0;
  uint8_t* mapped = nullptr;  // host-visible memory: the slice's first byte
  uint32_t type = UINT32_MAX;
  // Host-visible but not coherent (cached read-back memory on some GPUs):
  // the CPU must invalidate the range before it reads what the GPU wrote.
  bool needsInvalidate = false;
  uint32_t block = UINT32_MAX;  // UINT32_MAX: an allocation of its own
};

enum class ResourceKind { Buffer, Image };

class DeviceMemory {
 public:
  DeviceMemory(MemorySource& source, const VkPhysicalDeviceMemoryProperties& properties);
  ~DeviceMemory();
  DeviceMemory(const DeviceMemory&) = delete;
  DeviceMemory& operator=(const DeviceMemory&) = delete;

  // Memory for a resource with these requirements; false when no type the
  // resource allows has room.
  bool Allocate(const VkMemoryRequirements& requirements, MemoryUse use, ResourceKind kind, MemorySlice* out);
  // Gives the slice back (its block stays for the next resource) and empties it.
  void Free(MemorySlice* slice);

  // What is allocated from the device now, for tests and the README's figures.
  struct Totals {
    uint32_t allocations = 0;
    VkDeviceSize bytes = 0;
  };
  Totals Allocated() const;

 private:
  struct Block {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    uint8_t* mapped = nullptr;
    uint32_t type = 0;
    ResourceKind kind = ResourceKind::Buffer;
    BlockSpace space{0};
  };
  bool AllocateIn(uint32_t type, const VkMemoryRequirements& requirements, ResourceKind kind, MemorySlice* out);
  VkDeviceSize BlockSizeFor(uint32_t type) const;
  bool HostVisible(uint32_t type) const;

  MemorySource& source_;
  VkPhysicalDeviceMemoryProperties properties_;
  std::vector<std::unique_ptr<Block>> blocks_;
  struct Own {
    VkDeviceMemory memory;
    VkDeviceSize size;
  };
  std::vector<Own> own_;
  bool fellBack_[4] = {};  // per MemoryUse: the fallback line was printed
};

// The MemorySource of a real device.
class VulkanMemorySource final : public MemorySource {
 public:
  explicit VulkanMemorySource(VkDevice device) : device_(device) {}
  VkResult Allocate(uint32_t type, VkDeviceSize size, VkDeviceMemory* out) override;
  void Free(VkDeviceMemory memory) override;
  VkResult Map(VkDeviceMemory memory, void** out) override;

 private:
  VkDevice device_;
};

}  // namespace gpu
