// The one depth buffer of the scene pass (24-bit depth, 8-bit stencil).
#pragma once

#include <cstdint>

#include "gpu/Gpu.h"
#include "render/GpuSource.h"

namespace render {

class DepthBuffer {
 public:
  explicit DepthBuffer(GpuSource& device);
  DepthBuffer(const DepthBuffer&) = delete;
  DepthBuffer& operator=(const DepthBuffer&) = delete;
  virtual ~DepthBuffer();

  // `copiedFrom`: the depth is also a copy's source (kMiscCopySource).
  bool Create(uint32_t width, uint32_t height, bool copiedFrom = false);
  // Depth only; the stencil is left alone.
  void Clear(float depth);
  // Depth and stencil are needed no more (until the next Clear): the pass
  // that drew with them need not store them.
  void Discard();

  gpu::DepthStencilView* GetDepthStencilView() { return depthStencilView_; }
  // The depth itself, for a copy (no reference added).
  gpu::Texture2D* GetTexture() { return texture_; }

 private:
  void ReleaseBuffer();

  GpuSource& device_;
  gpu::Texture2D* texture_ = nullptr;
  gpu::DepthStencilView* depthStencilView_ = nullptr;
};

}  // namespace render
