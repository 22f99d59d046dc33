// What the device and the reflection need to know about one compiled stage,
// carried in the code blob next to the SPIR-V so that neither has to parse
// SPIR-V again. The blob layout is private to this layer.
#pragma once

#include "gpu/impl/Private.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gpu {

enum class ShaderStage : uint32_t { Vertex = 0, Geometry = 1, Pixel = 2, Compute = 3 };

// The four Direct3D register kinds, each with its own slot numbering per stage.
enum class SlotKind : uint32_t { ConstantBuffer = 0, Texture = 1, Sampler = 2, Uav = 3 };

// Vulkan binding numbers: every stage gets its own range, and inside it every
// register kind its own sub-range, so the stages of one pipeline never clash
// and a D3D slot number converts to a binding with one addition.
constexpr uint32_t kStageBindingStride = 256;
constexpr uint32_t kMaxSlots[4] = {14, 128, 16, 8};
constexpr uint32_t kKindBindingBase[4] = {0, 64, 16, 32};  // b at 0, s at 16, u at 32, t at 64
inline uint32_t StageBindingBase(ShaderStage stage) {
  return stage == ShaderStage::Compute ? 0 : static_cast<uint32_t>(stage) * kStageBindingStride;
}
inline uint32_t VulkanBinding(ShaderStage stage, SlotKind kind, uint32_t slot) {
  return StageBindingBase(stage) + kKindBindingBase[static_cast<uint32_t>(kind)] + slot;
}

struct ShaderVariableInfo {
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
  bool used = false;  // statically read by the entry point
};

struct ShaderResourceInfo {
  std::string name;
  SlotKind kind = SlotKind::Texture;
  uint32_t slot = 0;
  uint32_t count = 1;
  uint32_t bufferSize = 0;                    // constant buffers: declared bytes, rounded up to 16
  std::vector<ShaderVariableInfo> variables;  // constant buffers only
};

struct ShaderInputInfo {
  std::string semanticName;  // upper case, without the index
  uint32_t semanticIndex = 0;
  uint32_t location = 0;
  uint32_t componentType = 3;  // 1 uint32, 2 sint32, 3 float32
  uint32_t componentCount = 4;
};

struct ShaderInfo {
  ShaderStage stage = ShaderStage::Vertex;
  std::string entryPoint;
  std::vector<uint32_t> spirv;
  std::vector<ShaderResourceInfo> resources;  // every resource the SPIR-V declares
  std::vector<ShaderInputInfo> inputs;        // vertex-style inputs, system values excluded
  uint32_t outputCount = 0;
  uint32_t threadGroup[3] = {1, 1, 1};

  bool HasResource(SlotKind kind, uint32_t slot) const;
};

std::vector<uint8_t> SerializeShaderInfo(const ShaderInfo& info);
// False for anything that is not a well-formed blob of this layer.
bool ParseShaderInfo(const void* data, size_t size, ShaderInfo* out);

}  // namespace gpu
