// The geometry stage, profile "gs_4_0".
#pragma once

#include "render/GraphicsShader.h"

namespace render {

// Maps the operations GraphicsShader asks of a stage onto the geometry-stage functions of the
// device and context. The members are static, so the template picks its calls at compile time and
// needs no object of this type. Compile uses kProfile and then Create; Bind uses SetShader and
// SetConstantBuffers.
struct GeometryStage {
  using Interface = gpu::GeometryShader;
  static constexpr const char* kProfile = "gs_4_0";
  static gpu::Result Create(gpu::Device* device, const void* code, size_t size, Interface** out) {
    return device->CreateGeometryShader(code, size, out);
  }
  static void SetShader(gpu::DeviceContext* context, Interface* shader) { context->GSSetShader(shader); }
  static void SetConstantBuffers(gpu::DeviceContext* context, uint32_t slot, uint32_t count,
                                 gpu::Buffer* const* buffers) {
    context->GSSetConstantBuffers(slot, count, buffers);
  }
  static void SetShaderResources(gpu::DeviceContext* context, uint32_t slot, uint32_t count,
                                 gpu::ShaderResourceView* const* views) {
    context->GSSetShaderResources(slot, count, views);
  }
};

// Inherits the template's constructor, including its default name "shader".
class GeometryShader final : public GraphicsShader<GeometryStage> {
 public:
  using GraphicsShader::GraphicsShader;
};

}  // namespace render
