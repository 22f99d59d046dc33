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
  explicit GraphicsShader(GpuSource& device) : Shader(device) {}
  ~GraphicsShader() override { ReleaseIfPresent(shader); }

  bool Compile(const char* source, int32_t length, const char* entryPoint) override {
    ReleaseIfPresent(shader);
    if (!CompileCode(source, length, entryPoint, Stage::kProfile)) return false;
    if (!gpu::Succeeded(Stage::Create(device.GetDevice(), code->GetBufferPointer(), code->GetBufferSize(), &shader)))
      return false;
    return Reflect();
  }

  void Bind() override {
    FlushConstants();
    gpu::DeviceContext* context = device.GetContext();
    Stage::SetShader(context, shader);
    Stage::SetConstantBuffers(context, 0, 1, &constantBuffer);
  }

  void SetShaderResource(const char* name, gpu::ShaderResourceView* view) override {
    uint32_t bindPoint = 0;
    if (FindResource(name, &bindPoint)) Stage::SetShaderResources(device.GetContext(), bindPoint, 1, &view);
  }

  typename Stage::Interface* GetShader() { return shader; }

 private:
  typename Stage::Interface* shader = nullptr;
};

}  // namespace render
