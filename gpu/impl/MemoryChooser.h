// Where each kind of GPU memory use goes, decided from the memory types and
// heaps the device reports and nothing else, so the rule can be tested on
// the tables of real devices without one.
//
//   use         what lives there                        first choice, then
//   DeviceOnly  images, static vertex and index data    device-local and not host-visible (video memory),
//                                                       any device-local, any type
//   PerFrame    constants and instance lists the CPU    device-local and host-visible (the BAR window, or
//               writes every frame                      all of video memory with resizable BAR), then
//                                                       host-visible system memory
//   Staging     bytes the CPU writes once for a copy    host-visible system memory, uncached (so the BAR
//                                                       window is left to PerFrame), then any host-visible
//   ReadBack    bytes the GPU writes for the CPU        host-visible and host-cached (the CPU reads it at
//                                                       memory speed), then uncached host-visible
//
// Host-visible uses need HOST_COHERENT as well, except ReadBack, which may
// take cached memory without it (the caller then invalidates before reading).
// Types a general resource cannot use (lazily allocated, protected, the
// vendor's device-coherent and uncached kinds) are never chosen.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

#include <cstdint>

namespace gpu {

enum class MemoryUse { DeviceOnly, PerFrame, Staging, ReadBack };
const char* MemoryUseName(MemoryUse use);

// The types to try, best first; an allocation that fails in one (its heap is
// full) goes on with the next.
struct MemoryCandidates {
  uint32_t count = 0;
  uint32_t types[VK_MAX_MEMORY_TYPES] = {};
};

// Among the types `allowedTypes` permits (a resource's memoryTypeBits).
MemoryCandidates ChooseMemory(const VkPhysicalDeviceMemoryProperties& memory, uint32_t allowedTypes, MemoryUse use);

}  // namespace gpu
