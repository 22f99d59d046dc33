// The vertex, geometry and pixel stages differ only in their profile and in
// which device and context calls they use; a traits struct names those, and
// this template does the rest once for all three.
#pragma once

#include "gpu/ReleaseIfPresent.h"
#include "render/GpuSource.h"
#include "render/Shader.h"

namespace render {

template <typename Stage>
class GraphicsShader : public Shader {
 public:
  explicit GraphicsShader(GpuSource& device, const char* name = "shader") : Shader(device, name) {}
  ~GraphicsShader() override { ReleaseIfPresent(shader_); }

  bool Compile(const char* source, int32_t length, const char* entryPoint) override {
    ReleaseIfPresent(shader_);
    if (!CompileCode(source, length, entryPoint, Stage::kProfile)) return false;
    if (!gpu::Succeeded(
            Stage::Create(device_.GetDevice(), code_->GetBufferPointer(), code_->GetBufferSize(), &shader_)))
      return false;
    return Reflect();
  }

  void Bind() override {
    FlushConstants();
    gpu::DeviceContext* context = device_.GetContext();
    Stage::SetShader(context, shader_);
    Stage::SetConstantBuffers(context, 0, 1, &constantBuffer_);
  }

  bool SetShaderResource(const char* name, gpu::ShaderResourceView* view) override {
    uint32_t bindPoint = 0;
    if (!FindResource(name, &bindPoint)) return false;
    Stage::SetShaderResources(device_.GetContext(), bindPoint, 1, &view);
    return true;
  }

  typename Stage::Interface* GetShader() { return shader_; }

 private:
  typename Stage::Interface* shader_ = nullptr;
};

}  // namespace render
