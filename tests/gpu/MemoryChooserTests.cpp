// Where each use of memory goes on the memory tables real devices report: a
// discrete GPU behind a 256 MiB BAR window, a discrete GPU with resizable BAR
// (and its vendor's device-coherent types, which nothing may take), an
// integrated GPU sharing system memory, and the CPU renderer these tests run on.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "gpu/impl/MemoryChooser.h"

namespace gpu {
namespace {

// Checks which memory types ChooseMemory offers for each use, and in what order, against
// hand-written tables for four kinds of device. Table turns heap sizes and type rows into Vulkan's
// structure, Devices pairs each table with the orders expected of it, and Chosen copies a result
// into a vector to compare. A type is known by its position in its table, so inserting or moving a
// row changes the numbers in the expected lists.
constexpr VkMemoryPropertyFlags DL = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr VkMemoryPropertyFlags HV = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
constexpr VkMemoryPropertyFlags HC = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
constexpr VkMemoryPropertyFlags CACHED = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
// Types with these bits sit at positions 4 and 5 of the resizable BAR table and appear in none of
// its expected lists.
constexpr VkMemoryPropertyFlags AMD_COHERENT_UNCACHED = 0x40 | 0x80;
constexpr VkDeviceSize MiB = 1024 * 1024;

struct Type {
  VkMemoryPropertyFlags flags;
  uint32_t heap;
};

// Heaps and types are numbered in the order given, and a type's heap is an index into the first
// list. Heap flags stay 0, so device-local is marked on the types alone. Vulkan's arrays hold 16
// heaps and 32 types at most.
VkPhysicalDeviceMemoryProperties Table(std::initializer_list<VkDeviceSize> heaps, std::initializer_list<Type> types) {
  VkPhysicalDeviceMemoryProperties p{};
  for (VkDeviceSize size : heaps) p.memoryHeaps[p.memoryHeapCount++] = {size, 0};
  for (const Type& t : types) p.memoryTypes[p.memoryTypeCount++] = {t.flags, t.heap};
  return p;
}

struct Device {
  const char* name;
  VkPhysicalDeviceMemoryProperties memory;
  // The types each use tries, best first.
  std::vector<uint32_t> deviceOnly, perFrame, staging, readBack;
};

// In the first table, type 5 is both device-local and host-visible, so PerFrame tries it first and
// then system memory: 5, 3, 4. Staging leaves it for last: 3, 4, 5. ReadBack starts with the
// cached type: 4, 3, 5. DeviceOnly begins with types 1 and 2, which the host cannot see, and falls
// back as far as plain system memory.
std::vector<Device> Devices() {
  return {
      {"discrete GPU, 256 MiB BAR window",
       Table({10240 * MiB, 32768 * MiB, 246 * MiB},
             {{0, 1}, {DL, 0}, {DL, 0}, {HV | HC, 1}, {HV | HC | CACHED, 1}, {DL | HV | HC, 2}}),
       {1, 2, 5, 0, 3, 4},
       {5, 3, 4},
       {3, 4, 5},
       {4, 3, 5}},
      {"discrete GPU, resizable BAR",
       Table({16368 * MiB, 32768 * MiB}, {{DL, 0},
                                          {HV | HC, 1},
                                          {DL | HV | HC, 0},
                                          {HV | HC | CACHED, 1},
                                          {DL | AMD_COHERENT_UNCACHED, 0},
                                          {HV | HC | AMD_COHERENT_UNCACHED, 1}}),
       {0, 2, 1, 3},
       {2, 1, 3},
       {1, 3, 2},
       {3, 1, 2}},
      {"integrated GPU", Table({11878 * MiB}, {{DL, 0}, {DL | HV | HC | CACHED, 0}}), {0, 1}, {1}, {1}, {1}},
      {"CPU renderer", Table({2048 * MiB}, {{DL | HV | HC | CACHED, 0}}), {0}, {0}, {0}, {0}},
  };
}

std::vector<uint32_t> Chosen(const VkPhysicalDeviceMemoryProperties& memory, uint32_t allowed, MemoryUse use) {
  const MemoryCandidates c = ChooseMemory(memory, allowed, use);
  // Only the first count entries of types are part of the answer.
  return {c.types, c.types + c.count};
}

TEST(MemoryChooser, EachUseGoesWhereTheDeviceServesItBest) {
  for (const Device& d : Devices()) {
    SCOPED_TRACE(d.name);
    // Bit i of the mask allows type i, so ~0u allows them all. The comparison covers order and
    // length, not just membership.
    EXPECT_EQ(Chosen(d.memory, ~0u, MemoryUse::DeviceOnly), d.deviceOnly);
    EXPECT_EQ(Chosen(d.memory, ~0u, MemoryUse::PerFrame), d.perFrame);
    EXPECT_EQ(Chosen(d.memory, ~0u, MemoryUse::Staging), d.staging);
    EXPECT_EQ(Chosen(d.memory, ~0u, MemoryUse::ReadBack), d.readBack);
  }
}

TEST(MemoryChooser, OnlyTypesTheResourceAllowsAreTried) {
  const Device d = Devices()[0];
  // A resource that may live only in the system-memory types.
  const uint32_t systemOnly = (1u << 0) | (1u << 3) | (1u << 4);
  // The mask filters without reordering: PerFrame's 5, 3, 4 loses 5, and DeviceOnly's 1, 2, 5, 0,
  // 3, 4 becomes 0, 3, 4. An empty mask gives an empty list, not a fallback.
  EXPECT_EQ(Chosen(d.memory, systemOnly, MemoryUse::PerFrame), (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(Chosen(d.memory, systemOnly, MemoryUse::DeviceOnly), (std::vector<uint32_t>{0, 3, 4}));
  EXPECT_TRUE(Chosen(d.memory, 0, MemoryUse::ReadBack).empty());
}

TEST(MemoryChooser, HostUsesNeverTakeMemoryTheHostCannotSee) {
  for (const Device& d : Devices()) {
    SCOPED_TRACE(d.name);
    // Tests the rule against the type flags themselves, so a mistake in an expected list above
    // would still show here.
    for (MemoryUse use : {MemoryUse::PerFrame, MemoryUse::Staging, MemoryUse::ReadBack})
      for (uint32_t type : Chosen(d.memory, ~0u, use))
        EXPECT_TRUE(d.memory.memoryTypes[type].propertyFlags & HV) << MemoryUseName(use) << " took type " << type;
  }
}

}  // namespace
}  // namespace gpu
