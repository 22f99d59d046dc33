/*
 * Hands out GPU memory by cutting small resources from shared blocks and giving large ones an
 * allocation of their own. A request goes through the candidate memory types in order, and within
 * a type through existing blocks before a new one is allocated. Blocks are kept apart by memory
 * type and resource kind, and a slice remembers its block's index, so a block's slot must not move
 * while slices from it are in use. Freeing returns the range and may release the block.
 */
#include "gpu/impl/DeviceMemory.h"

#include <algorithm>
#include <string>

#include "gpu/impl/Diagnostics.h"

namespace gpu {

DeviceMemory::DeviceMemory(MemorySource& source, const VkPhysicalDeviceMemoryProperties& properties)
    : source_(source), properties_(properties) {}

DeviceMemory::~DeviceMemory() {
  // Slots of released blocks stay in the list as nulls and are skipped.
  for (const auto& block : blocks_)
    if (block) source_.Free(block->memory);
  for (const Own& own : own_) source_.Free(own.memory);
}

bool DeviceMemory::HostVisible(uint32_t type) const {
  return properties_.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
}

// A sixteenth of the heap keeps small heaps from being used up by one block: 256 MiB gives at most
// 16 MiB. The lower bound makes a new block larger than any request that is sent to blocks.
VkDeviceSize DeviceMemory::BlockSizeFor(uint32_t type) const {
  const VkDeviceSize heap = properties_.memoryHeaps[properties_.memoryTypes[type].heapIndex].size;
  return std::max(kOwnAllocationFrom, std::min(kBlockSize, heap / 16));
}

bool DeviceMemory::Allocate(const VkMemoryRequirements& requirements, MemoryUse use, ResourceKind kind,
                            MemorySlice* out) {
  *out = {};
  const MemoryCandidates candidates = ChooseMemory(properties_, requirements.memoryTypeBits, use);
  for (uint32_t i = 0; i < candidates.count; ++i) {
    if (!AllocateIn(candidates.types[i], requirements, kind, out)) continue;
    // Falling back is reported once for each use, not for every resource.
    if (i > 0 && !fellBack_[static_cast<int>(use)]) {
      fellBack_[static_cast<int>(use)] = true;
      diag::Report(std::string("the first choice of memory for ") + MemoryUseName(use) + " data (type " +
                   std::to_string(candidates.types[0]) + ") is full; it goes to type " +
                   std::to_string(candidates.types[i]) + " from now on where needed");
    }
    return true;
  }
  return false;
}

bool DeviceMemory::AllocateIn(uint32_t type, const VkMemoryRequirements& requirements, ResourceKind kind,
                              MemorySlice* out) {
  const bool host = HostVisible(type);
  const VkMemoryPropertyFlags flags = properties_.memoryTypes[type].propertyFlags;
  out->type = type;
  // Mapped memory that is not coherent must be invalidated before the CPU reads what the GPU
  // wrote.
  out->needsInvalidate = host && !(flags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  out->size = requirements.size;
  if (requirements.size >= kOwnAllocationFrom) {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    if (source_.Allocate(type, requirements.size, &memory) != VK_SUCCESS) return false;
    void* mapped = nullptr;
    if (host && source_.Map(memory, &mapped) != VK_SUCCESS) {
      // The allocation is not in the list yet, so nobody else would free it.
      source_.Free(memory);
      return false;
    }
    own_.push_back({memory, requirements.size});
    out->memory = memory;
    out->offset = 0;
    out->mapped = static_cast<uint8_t*>(mapped);
    // This index marks a slice with its own allocation; Free tests for it.
    out->block = UINT32_MAX;
    return true;
  }
  const VkDeviceSize alignment = std::max<VkDeviceSize>(requirements.alignment, 1);
  auto place = [&](uint32_t index) {
    Block& b = *blocks_[index];
    std::optional<uint64_t> offset = b.space.Take(requirements.size, alignment);
    if (!offset) return false;
    out->memory = b.memory;
    out->offset = *offset;
    out->mapped = b.mapped ? b.mapped + *offset : nullptr;
    out->block = index;
    return true;
  };
  for (uint32_t i = 0; i < blocks_.size(); ++i)
    if (blocks_[i] && blocks_[i]->type == type && blocks_[i]->kind == kind && place(i)) return true;

  auto block = std::make_unique<Block>();
  const VkDeviceSize size = BlockSizeFor(type);
  if (source_.Allocate(type, size, &block->memory) != VK_SUCCESS) return false;
  void* mapped = nullptr;
  if (host && source_.Map(block->memory, &mapped) != VK_SUCCESS) {
    source_.Free(block->memory);
    return false;
  }
  block->mapped = static_cast<uint8_t*>(mapped);
  block->type = type;
  block->kind = kind;
  block->space = BlockSpace(size);
  // A free slot of a block that went, else a new one.
  auto slot = std::find(blocks_.begin(), blocks_.end(), nullptr);
  // Worked out before push_back, which can make the iterator invalid.
  uint32_t index = static_cast<uint32_t>(slot - blocks_.begin());
  if (slot == blocks_.end())
    blocks_.push_back(std::move(block));
  else
    *slot = std::move(block);
  return place(index);
}

// Safe to repeat on the same slice, since it is cleared at the end and a null memory returns at
// once.
void DeviceMemory::Free(MemorySlice* slice) {
  if (!slice->memory) return;
  if (slice->block == UINT32_MAX) {
    auto it = std::find_if(own_.begin(), own_.end(), [&](const Own& o) { return o.memory == slice->memory; });
    if (it != own_.end()) {
      source_.Free(it->memory);
      own_.erase(it);
    }
  } else if (slice->block < blocks_.size() && blocks_[slice->block]) {
    Block& b = *blocks_[slice->block];
    b.space.Give(slice->offset, slice->size);
    // An empty block goes unless it is the last of its type and kind, which
    // stays for the next resource.
    if (b.space.Empty()) {
      // Keeping one empty block avoids allocating and freeing device memory over and over when a
      // single resource comes and goes.
      const bool another = std::any_of(blocks_.begin(), blocks_.end(), [&](const auto& o) {
        return o && o.get() != &b && o->type == b.type && o->kind == b.kind;
      });
      if (another) {
        source_.Free(b.memory);
        // The slot is emptied, not erased, so the indices in other slices stay right.
        blocks_[slice->block].reset();
      }
    }
  }
  *slice = {};
}

// Blocks count with their full size, including the parts not in use.
DeviceMemory::Totals DeviceMemory::Allocated() const {
  Totals t;
  for (const auto& b : blocks_)
    if (b) {
      ++t.allocations;
      t.bytes += b->space.Size();
    }
  for (const Own& o : own_) {
    ++t.allocations;
    t.bytes += o.size;
  }
  return t;
}

VkResult VulkanMemorySource::Allocate(uint32_t type, VkDeviceSize size, VkDeviceMemory* out) {
  VkMemoryAllocateInfo mai{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  mai.allocationSize = size;
  mai.memoryTypeIndex = type;
  const VkResult r = vkAllocateMemory(device_, &mai, nullptr, out);
  // Callers can rely on a null handle after a failure.
  if (r != VK_SUCCESS) *out = VK_NULL_HANDLE;
  return r;
}

void VulkanMemorySource::Free(VkDeviceMemory memory) {
  if (memory) vkFreeMemory(device_, memory, nullptr);
}

VkResult VulkanMemorySource::Map(VkDeviceMemory memory, void** out) {
  // Vulkan lets a memory object be mapped only once at a time, so all of it is mapped here and
  // slices add their offset.
  return vkMapMemory(device_, memory, 0, VK_WHOLE_SIZE, 0, out);
}

}  // namespace gpu
