// The compute stage, profile "cs_5_0". Nothing is bound until Dispatch, which
// uploads the constants, binds the shader and covers the last output given to
// SetUnorderedAccess with whole thread groups.
#pragma once

#include "render/Shader.h"

namespace render {

struct GroupCounts {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t z = 0;
};

class ComputeShader final : public Shader {
 public:
  explicit ComputeShader(GpuSource& device, const char* name = "compute shader");
  ~ComputeShader() override;

  bool Compile(const char* source, int32_t length, const char* entryPoint) override;
  // Compute binding happens in Dispatch.
  void Bind() override;
  bool SetShaderResource(const char* name, gpu::ShaderResourceView* view) override;

  // Binds the texture's unordered-access view (or none) where the shader
  // declares `name`, and makes the texture's size the dispatch extent (zero
  // for none). An undeclared name changes nothing, extent included, and
  // gives false.
  bool SetUnorderedAccess(const char* name, Texture* texture);
  void Dispatch();

  // Groups Dispatch issues: the extent over the group size, rounded up.
  GroupCounts GetGroupCounts() const;
  void GetThreadGroupSize(uint32_t* x, uint32_t* y, uint32_t* z) const;
  gpu::ComputeShader* GetShader() { return shader_; }

 private:
  gpu::ComputeShader* shader_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t depth_ = 0;
  uint32_t groupSizeX_ = 0;
  uint32_t groupSizeY_ = 0;
  uint32_t groupSizeZ_ = 0;
};

}  // namespace render
