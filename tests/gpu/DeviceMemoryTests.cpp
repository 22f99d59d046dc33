// The device memory's bookkeeping on made-up heaps: the free space of a block,
// small resources sharing blocks, buffers and images apart, large resources
// alone, and a full heap that sends the next resource to the next choice with
// one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "gpu/impl/BlockSpace.h"
#include "gpu/impl/DeviceMemory.h"

namespace gpu {
namespace {

constexpr VkDeviceSize KiB = 1024, MiB = 1024 * KiB;

// Seven sizes taken in four rounds give 28 ranges, checked against one another and then handed
// back in another order to see that the space becomes whole again.
TEST(BlockSpace, RangesAreAlignedNeverOverlapAndMergeBackWhenGiven) {
  BlockSpace space(1 * MiB);
  struct Taken {
    uint64_t offset, size;
  };
  std::vector<Taken> taken;
  const uint64_t sizes[] = {1, 256, 4096, 100, 65536, 3, 8192};
  const uint64_t alignments[] = {1, 256, 4096, 16, 65536, 4, 256};
  // One round asks for 78184 bytes and four for 312736, well under the 1 MiB block even with gaps
  // for alignment, so every Take has to succeed.
  for (int round = 0; round < 4; ++round)
    for (size_t i = 0; i < std::size(sizes); ++i) {
      std::optional<uint64_t> at = space.Take(sizes[i], alignments[i]);
      ASSERT_TRUE(at);
      EXPECT_EQ(*at % alignments[i], 0u);
      for (const Taken& t : taken) EXPECT_TRUE(*at + sizes[i] <= t.offset || t.offset + t.size <= *at);
      taken.push_back({*at, sizes[i]});
    }
  // The fixed seed gives the same order on each run, and giving back out of order makes ranges
  // merge with neighbours on either side.
  std::mt19937 shuffle(7);
  std::shuffle(taken.begin(), taken.end(), shuffle);
  for (const Taken& t : taken) space.Give(t.offset, t.size);
  EXPECT_TRUE(space.Empty());
  // Take returns an optional, so this holds only for a value of 0: an empty result is not equal to
  // it. Free bytes left in separate pieces could not serve the whole block.
  EXPECT_EQ(space.Take(1 * MiB, 1), 0u) << "everything merged back into one range";
}

TEST(BlockSpace, RefusesWhatDoesNotFitAndBadAlignments) {
  BlockSpace space(64 * KiB);
  EXPECT_FALSE(space.Take(64 * KiB + 1, 1));
  EXPECT_FALSE(space.Take(16, 3)) << "not a power of two";
  EXPECT_FALSE(space.Take(0, 1));
  // Leaves the last 4 KiB free, from 60 KiB to 64 KiB. The next multiple of 8 KiB is 64 KiB, the
  // block's end, so the aligned request below cannot be met.
  ASSERT_EQ(space.Take(60 * KiB, 1), 0u);
  EXPECT_FALSE(space.Take(4 * KiB, 8 * KiB)) << "4 KiB are free, but not at an 8 KiB multiple";
  EXPECT_EQ(space.FreeBytes(), 4 * KiB);
}

// Heaps with a byte budget each; an allocation past it fails as a full heap does.
class FakeSource final : public MemorySource {
 public:
  explicit FakeSource(std::vector<VkDeviceSize> budgets) : budgets_(std::move(budgets)) {}
  // Budgets go by memory type, which matches the heap in Discrete() since types 0, 1 and 2 sit on
  // heaps 0, 1 and 2. The check comes before the counts change, so a refused allocation takes
  // nothing from the budget.
  VkResult Allocate(uint32_t type, VkDeviceSize size, VkDeviceMemory* out) override {
    if (used_[type] + size > budgets_[type]) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    used_[type] += size;
    sizes.push_back(size);
    *out = reinterpret_cast<VkDeviceMemory>(static_cast<uintptr_t>(++next_));
    live_[*out] = {type, size};
    // Real host memory stands behind each handle so that a mapped pointer can be written. It is
    // not resized again, so the pointer holds until Free.
    storage_[*out].resize(static_cast<size_t>(size));
    return VK_SUCCESS;
  }
  void Free(VkDeviceMemory memory) override {
    auto it = live_.find(memory);
    ASSERT_NE(it, live_.end()) << "freed twice or never allocated";
    used_[it->second.first] -= it->second.second;
    live_.erase(it);
    storage_.erase(memory);
  }
  VkResult Map(VkDeviceMemory memory, void** out) override {
    *out = storage_[memory].data();
    return VK_SUCCESS;
  }
  size_t Live() const { return live_.size(); }
  std::vector<VkDeviceSize> sizes;  // every allocation made

 private:
  std::vector<VkDeviceSize> budgets_;
  std::map<uint32_t, VkDeviceSize> used_;
  std::map<VkDeviceMemory, std::pair<uint32_t, VkDeviceSize>> live_;
  std::map<VkDeviceMemory, std::vector<uint8_t>> storage_;
  // Incremented before use: the first handle is 1, and none equals VK_NULL_HANDLE.
  uint64_t next_ = 0;
};

// A discrete GPU: video memory (type 0), a 256 MiB BAR window (type 1) and
// system memory (type 2).
VkPhysicalDeviceMemoryProperties Discrete() {
  VkPhysicalDeviceMemoryProperties p{};
  p.memoryHeapCount = 3;
  p.memoryHeaps[0] = {8192 * MiB, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
  p.memoryHeaps[1] = {256 * MiB, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
  p.memoryHeaps[2] = {16384 * MiB, 0};
  p.memoryTypeCount = 3;
  p.memoryTypes[0] = {VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0};
  p.memoryTypes[1] = {
      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
      1};
  p.memoryTypes[2] = {VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, 2};
  return p;
}

// The mask 0x7 allows memory types 0, 1 and 2, so the choice of type rests on the MemoryUse and on
// which heaps are full.
VkMemoryRequirements Needs(VkDeviceSize size, VkDeviceSize alignment = 256) { return {size, alignment, 0x7}; }

class DeviceMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetLogSink([this](platform::LogLevel, const std::string& line) { lines.push_back(line); });
  }
  // The sink captures this fixture, so it has to be taken out before the fixture is destroyed.
  void TearDown() override { platform::SetLogSink(nullptr); }
  std::vector<std::string> lines;
};

TEST_F(DeviceMemoryTest, SmallResourcesShareBlocksAndNoAllocationIsSmall) {
  FakeSource source({1ull << 40, 1ull << 40, 1ull << 40});
  std::vector<MemorySlice> slices(300);
  {
    // The inner scope ends the allocator while the source is still alive, which lets the Live()
    // check below see what its destructor gave back.
    DeviceMemory memory(source, Discrete());
    // 100 buffers of 240000 bytes and 200 of 4 KiB come to 24819200 bytes, about 24 MiB.
    for (size_t i = 0; i < slices.size(); ++i) {
      const VkDeviceSize size = (i % 3 == 0) ? 240000 : 4 * KiB;  // an instance list, constants
      ASSERT_TRUE(memory.Allocate(Needs(size), MemoryUse::PerFrame, ResourceKind::Buffer, &slices[i]));
      EXPECT_EQ(slices[i].type, 1u) << "per-frame data goes to the BAR window";
      ASSERT_NE(slices[i].mapped, nullptr);
      slices[i].mapped[0] = static_cast<uint8_t>(i);  // mapped and writable
    }
    EXPECT_LE(memory.Allocated().allocations, 3u) << "300 buffers in a few shared blocks";
    for (VkDeviceSize s : source.sizes) EXPECT_GE(s, 256 * KiB);
    // Large ones get their own, at their own size.
    MemorySlice image;
    ASSERT_TRUE(memory.Allocate(Needs(4 * MiB), MemoryUse::DeviceOnly, ResourceKind::Image, &image));
    EXPECT_EQ(image.type, 0u);
    EXPECT_EQ(image.offset, 0u);
    EXPECT_EQ(source.sizes.back(), 4 * MiB);
    for (MemorySlice& s : slices) memory.Free(&s);
    memory.Free(&image);
    EXPECT_EQ(memory.Allocated().allocations, 1u) << "one block of the kind stays for the next resource";
  }
  EXPECT_EQ(source.Live(), 0u) << "everything goes with the allocator";
}

TEST_F(DeviceMemoryTest, BuffersAndImagesNeverShareABlock) {
  FakeSource source({1ull << 40, 1ull << 40, 1ull << 40});
  DeviceMemory memory(source, Discrete());
  MemorySlice buffer, image;
  ASSERT_TRUE(memory.Allocate(Needs(64 * KiB), MemoryUse::DeviceOnly, ResourceKind::Buffer, &buffer));
  // Same size, alignment and use as the buffer, so only the kind can keep the two apart.
  ASSERT_TRUE(memory.Allocate(Needs(64 * KiB), MemoryUse::DeviceOnly, ResourceKind::Image, &image));
  EXPECT_NE(buffer.memory, image.memory);
  memory.Free(&buffer);
  memory.Free(&image);
}

TEST_F(DeviceMemoryTest, AFullHeapSendsTheRestToTheNextChoiceWithOneLine) {
  // The BAR window holds one block only.
  FakeSource source({1ull << 40, 20 * MiB, 1ull << 40});
  DeviceMemory memory(source, Discrete());
  std::vector<MemorySlice> slices(40);
  // 40 times 900 KiB is about 35 MiB against a budget of 20 MiB, so some buffers must land in type
  // 2, yet each allocation has to succeed.
  for (MemorySlice& s : slices)
    ASSERT_TRUE(memory.Allocate(Needs(900 * KiB), MemoryUse::PerFrame, ResourceKind::Buffer, &s));
  const auto inBar = std::count_if(slices.begin(), slices.end(), [](const MemorySlice& s) { return s.type == 1; });
  EXPECT_GT(inBar, 0);
  EXPECT_LT(inBar, 40);
  for (const MemorySlice& s : slices) EXPECT_TRUE(s.type == 1 || s.type == 2);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("per-frame"), std::string::npos) << lines[0];
  for (MemorySlice& s : slices) memory.Free(&s);
}

TEST_F(DeviceMemoryTest, NoRoomAnywhereIsAFailureNotACrash) {
  FakeSource source({0, 0, 0});
  DeviceMemory memory(source, Discrete());
  MemorySlice s;
  // The small buffer and the 8 MiB image cover both a shared block and an allocation of its own.
  EXPECT_FALSE(memory.Allocate(Needs(4 * KiB), MemoryUse::Staging, ResourceKind::Buffer, &s));
  EXPECT_FALSE(memory.Allocate(Needs(8 * MiB), MemoryUse::DeviceOnly, ResourceKind::Image, &s));
  EXPECT_EQ(s.memory, VK_NULL_HANDLE);
  memory.Free(&s);  // harmless on an empty slice
}

}  // namespace
}  // namespace gpu
