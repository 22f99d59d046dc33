// The pixel stage, profile "ps_4_0".
#pragma once

#include "render/GraphicsShader.h"

namespace render {

// Gives GraphicsShader the pixel stage's shader type, profile and calls. Compile builds with
// kProfile and hands the bytecode to Create; Bind later sets the shader and one constant buffer at
// slot 0. Resources take a path of their own: SetShaderResources binds a view at once, without
// waiting for Bind.
struct PixelStage {
  using Interface = gpu::PixelShader;
  static constexpr const char* kProfile = "ps_4_0";
  static gpu::Result Create(gpu::Device* device, const void* code, size_t size, Interface** out) {
    return device->CreatePixelShader(code, size, out);
  }
  static void SetShader(gpu::DeviceContext* context, Interface* shader) { context->PSSetShader(shader); }
  static void SetConstantBuffers(gpu::DeviceContext* context, uint32_t slot, uint32_t count,
                                 gpu::Buffer* const* buffers) {
    context->PSSetConstantBuffers(slot, count, buffers);
  }
  static void SetShaderResources(gpu::DeviceContext* context, uint32_t slot, uint32_t count,
                                 gpu::ShaderResourceView* const* views) {
    context->PSSetShaderResources(slot, count, views);
  }
};

class PixelShader final : public GraphicsShader<PixelStage> {
 public:
  using GraphicsShader::GraphicsShader;
};

}  // namespace render
