/*
 * Adds a render-target view to a texture, so that one image can be drawn into and also read by
 * shaders. Create makes the texture first and then the views over it, and a failure on the way
 * leaves the render-target view empty.
 */
#include "render/RenderTarget.h"

#include "render/GpuSource.h"
#include "render/TargetBinding.h"
#include "gpu/ReleaseIfPresent.h"
#include "render/DepthBuffer.h"

namespace render {

RenderTarget::RenderTarget(GpuSource& device) : Texture(device) {}

RenderTarget::~RenderTarget() { ReleaseIfPresent(renderTargetView_); }

bool RenderTarget::Create(uint32_t width, uint32_t height, gpu::Format format, const void*) {
  // A repeated Create would otherwise overwrite the pointer and leak the old view.
  ReleaseIfPresent(renderTargetView_);
  // Bind flags are fixed when a texture is made, so unordered access is included even for targets
  // that never get that view.
  const uint32_t bindFlags = gpu::kBindShaderResource | gpu::kBindRenderTarget | gpu::kBindUnorderedAccess;
  if (!CreateTexture(width, height, format, bindFlags, nullptr)) return false;
  if (!CreateShaderResourceView()) return false;

  gpu::RenderTargetViewDesc view;
  view.Format = format;
  view.MipSlice = 0;
  return gpu::Succeeded(device_.GetDevice()->CreateRenderTargetView(texture_, &view, &renderTargetView_));
}

void RenderTarget::Clear(const float colour[4]) {
  // An empty view clears nothing; the device treats none as a no-op.
  if (renderTargetView_) device_.GetContext()->ClearRenderTargetView(renderTargetView_, colour);
}

// Without `depth` no depth view is bound; the viewport comes from this target's own size.
void RenderTarget::SetAsTarget(DepthBuffer* depth) {
  BindWholeTarget(device_.GetContext(), renderTargetView_, depth ? depth->GetDepthStencilView() : nullptr, width_,
                  height_);
}

}  // namespace render
