#include "gpu/impl/MemoryChooser.h"

namespace gpu {

namespace {

constexpr VkMemoryPropertyFlags kDeviceLocal = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr VkMemoryPropertyFlags kHostVisible = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
constexpr VkMemoryPropertyFlags kCoherent = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
constexpr VkMemoryPropertyFlags kCached = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
// Written as numbers: the vendor bits are named only with their extension's
// header, and the rule must hold whichever headers the build has.
constexpr VkMemoryPropertyFlags kNeverChosen = VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT |
                                               VK_MEMORY_PROPERTY_PROTECTED_BIT | 0x40u /* device coherent */ |
                                               0x80u /* device uncached */;

// One step of a use's preference: types with every `need` flag and none of
// the `avoid` flags.
struct Tier {
  VkMemoryPropertyFlags need;
  VkMemoryPropertyFlags avoid;
};

struct Preference {
  MemoryUse use;
  const char* name;
  Tier tiers[3];
};

constexpr Preference kPreferences[] = {
    {MemoryUse::DeviceOnly, "device-only", {{kDeviceLocal, kHostVisible}, {kDeviceLocal, 0}, {0, 0}}},
    {MemoryUse::PerFrame,
     "per-frame",
     {{kDeviceLocal | kHostVisible | kCoherent, 0},
      {kHostVisible | kCoherent, kDeviceLocal},
      {kHostVisible | kCoherent, 0}}},
    {MemoryUse::Staging,
     "staging",
     {{kHostVisible | kCoherent, kDeviceLocal | kCached},
      {kHostVisible | kCoherent, kDeviceLocal},
      {kHostVisible | kCoherent, 0}}},
    {MemoryUse::ReadBack,
     "read-back",
     {{kHostVisible | kCached | kCoherent, 0}, {kHostVisible | kCached, 0}, {kHostVisible | kCoherent, 0}}},
};

const Preference& PreferenceOf(MemoryUse use) {
  for (const Preference& p : kPreferences)
    if (p.use == use) return p;
  return kPreferences[0];
}

}  // namespace

const char* MemoryUseName(MemoryUse use) { return PreferenceOf(use).name; }

MemoryCandidates ChooseMemory(const VkPhysicalDeviceMemoryProperties& memory, uint32_t allowedTypes, MemoryUse use) {
  MemoryCandidates out;
  uint32_t taken = 0;
  for (const Tier& tier : PreferenceOf(use).tiers) {
    for (uint32_t i = 0; i < memory.memoryTypeCount && i < VK_MAX_MEMORY_TYPES; ++i) {
      const VkMemoryPropertyFlags flags = memory.memoryTypes[i].propertyFlags;
      const uint32_t bit = 1u << i;
      if (!(allowedTypes & bit) || (taken & bit) || (flags & kNeverChosen)) continue;
      if ((flags & tier.need) != tier.need || (flags & tier.avoid)) continue;
      taken |= bit;
      out.types[out.count++] = i;
    }
  }
  return out;
}

}  // namespace gpu
