// The vertex stage, profile "vs_4_0".
#pragma once

#include "render/GraphicsShader.h"

namespace render {

// The stage policy GraphicsShader is instantiated with: the interface type, the compile profile
// and the calls that create and bind on the vertex stage. It holds no state and forwards straight
// to the device or context, so both must be non-null.
struct VertexStage {
  using Interface = gpu::VertexShader;
  static constexpr const char* kProfile = "vs_4_0";
  static gpu::Result Create(gpu::Device* device, const void* code, size_t size, Interface** out) {
    return device->CreateVertexShader(code, size, out);
  }
  static void SetShader(gpu::DeviceContext* context, Interface* shader) { context->VSSetShader(shader); }
  static void SetConstantBuffers(gpu::DeviceContext* context, uint32_t slot, uint32_t count,
                                 gpu::Buffer* const* buffers) {
    context->VSSetConstantBuffers(slot, count, buffers);
  }
  static void SetShaderResources(gpu::DeviceContext* context, uint32_t slot, uint32_t count,
                                 gpu::ShaderResourceView* const* views) {
    context->VSSetShaderResources(slot, count, views);
  }
};

// Adds nothing but the inherited constructors; a vertex shader is made exactly as its base is.
class VertexShader final : public GraphicsShader<VertexStage> {
 public:
  using GraphicsShader::GraphicsShader;
};

}  // namespace render
