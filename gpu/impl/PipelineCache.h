// Graphics and compute pipelines built on first use and kept by a hashed key
// of everything they are made from, so a repeated state combination costs a
// hash look-up. Pipeline layouts (push-descriptor sets) are cached the same
// way, keyed by the shaders they serve.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "gpu/impl/DiskCache.h"
#include "gpu/impl/DriverPipelineCache.h"
#include "gpu/impl/Resources.h"
#include "gpu/impl/SkipCounts.h"
#include "gpu/impl/VulkanCore.h"

namespace gpu {

struct GraphicsPipelineKey {
  uint64_t vertexShader = 0;
  uint64_t geometryShader = 0;
  uint64_t pixelShader = 0;
  uint64_t inputLayout = 0;
  uint64_t rasterizer = 0;  // 0: the default rasteriser state
  uint32_t topology = 0;
  uint32_t depthFormat = 0;
  uint32_t colorFormats[8] = {};
  uint32_t colorCount = 0;
  uint32_t padding = 0;  // keeps the key free of uninitialised bytes
};

struct ComputePipelineKey {
  uint64_t computeShader = 0;
};

struct PipelineLayoutEntry {
  VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
  VkPipelineLayout layout = VK_NULL_HANDLE;
};

struct PipelineEntry {
  VkPipeline pipeline = VK_NULL_HANDLE;  // null: the combination cannot be built
  VkPipelineLayout layout = VK_NULL_HANDLE;
  uint32_t vertexBindingCount = 0;                  // vertex streams 0..count-1 must be bound
  SkipReason failure = SkipReason::PipelineFailed;  // why, when the pipeline is null
};

// What a graphics pipeline is built from besides its key.
struct GraphicsPipelineInputs {
  const VsImpl* vertexShader = nullptr;
  const GsImpl* geometryShader = nullptr;
  const PsImpl* pixelShader = nullptr;
  const InputLayoutImpl* inputLayout = nullptr;
  RasterizerDesc rasterizer;
};

template <typename Key>
struct KeyHash {
  size_t operator()(const Key& k) const { return static_cast<size_t>(Fnv1a(&k, sizeof(Key))); }
};
template <typename Key>
struct KeyEqual {
  bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) == 0; }
};

class PipelineCache {
 public:
  explicit PipelineCache(VulkanCore* core) : core_(core), driverCache_(core) {}
  ~PipelineCache();
  PipelineCache(const PipelineCache&) = delete;
  PipelineCache& operator=(const PipelineCache&) = delete;

  const PipelineEntry& Graphics(const GraphicsPipelineKey& key, const GraphicsPipelineInputs& inputs);
  const PipelineEntry& Compute(const CsImpl& shader);

 private:
  struct LayoutKey {
    uint64_t shaders[3] = {};
  };
  const PipelineLayoutEntry* Layout(const ShaderInfo* const* stages, const uint64_t* ids, size_t count);
  PipelineEntry BuildGraphics(const GraphicsPipelineKey& key, const GraphicsPipelineInputs& inputs);

  VulkanCore* core_;
  // Declared first of the caches, so it is saved after every pipeline is gone.
  DriverPipelineCache driverCache_;
  std::unordered_map<LayoutKey, PipelineLayoutEntry, KeyHash<LayoutKey>, KeyEqual<LayoutKey>> layouts_;
  std::unordered_map<GraphicsPipelineKey, PipelineEntry, KeyHash<GraphicsPipelineKey>, KeyEqual<GraphicsPipelineKey>>
      graphics_;
  std::unordered_map<ComputePipelineKey, PipelineEntry, KeyHash<ComputePipelineKey>, KeyEqual<ComputePipelineKey>>
      compute_;
  bool reportedLimit_ = false;
};

VkDescriptorType DescriptorType(SlotKind kind);
VkShaderStageFlagBits StageBit(ShaderStage stage);

}  // namespace gpu
