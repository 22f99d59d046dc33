// The pipeline states that are created and bound once at start-up and never
// changed: linear wrap sampling for the scene's pixel shaders (sampler slot
// 0), linear clamp sampling for the compute passes (slot 0), and a solid
// rasteriser without culling. No depth-stencil or blend state is made, so the
// device defaults apply (less-than depth test with writes, no blending).
#pragma once

#include "gpu/Gpu.h"
#include "render/GpuSource.h"

namespace render {

gpu::SamplerDesc PixelSamplerDesc();
gpu::SamplerDesc ComputeSamplerDesc();
gpu::RasterizerDesc RasterizerStateDesc();

class FixedStates {
 public:
  explicit FixedStates(GpuSource& device);
  FixedStates(const FixedStates&) = delete;
  FixedStates& operator=(const FixedStates&) = delete;
  ~FixedStates();

  // The two samplers: created, then bound to slot 0 of the pixel and the
  // compute stage. A state that failed binds none.
  bool CreateSamplers();
  // The rasteriser state: created, then bound.
  bool CreateRasterizerState();
  void Release();

 private:
  GpuSource& device_;
  gpu::SamplerState* pixelSampler_ = nullptr;
  gpu::SamplerState* computeSampler_ = nullptr;
  gpu::RasterizerState* rasterizerState_ = nullptr;
};

}  // namespace render
