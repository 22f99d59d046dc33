// A colour target the scene is drawn into and compute passes read and write:
// sampled, rendered to and written through an unordered-access view.
#pragma once

#include "render/DrawTarget.h"
#include "render/Texture.h"

namespace render {

class DepthBuffer;

class RenderTarget : public Texture {
 public:
  explicit RenderTarget(GpuSource& device);
  ~RenderTarget() override;
  // Same signature as Texture::Create so one virtual slot serves both; a
  // target starts uninitialised, so `data` is ignored.
  bool Create(uint32_t width, uint32_t height, gpu::Format format, const void* data) override;

  void Clear(const float colour[4]);
  // This target alone, or with `depth`, and a viewport over all of it.
  void SetAsTarget(DepthBuffer* depth);

  gpu::RenderTargetView* GetRenderTargetView() { return renderTargetView_; }
  // This target for a pass that draws into it whole, such as the final quad.
  DrawTarget GetDrawTarget() { return {renderTargetView_, width_, height_}; }

 private:
  gpu::RenderTargetView* renderTargetView_ = nullptr;
};

}  // namespace render
