#include "render/RenderTarget.h"

#include "render/GpuSource.h"
#include "render/TargetBinding.h"
#include "gpu/ReleaseIfPresent.h"
#include "render/DepthBuffer.h"

namespace render {

RenderTarget::RenderTarget(GpuSource& device) : Texture(device) {}

RenderTarget::~RenderTarget() { ReleaseIfPresent(renderTargetView); }

bool RenderTarget::Create(uint32_t width, uint32_t height, gpu::Format format, const void*) {
  ReleaseIfPresent(renderTargetView);
  const uint32_t bindFlags = gpu::kBindShaderResource | gpu::kBindRenderTarget | gpu::kBindUnorderedAccess;
  if (!CreateTexture(width, height, format, bindFlags, nullptr)) return false;
  if (!CreateShaderResourceView()) return false;

  gpu::RenderTargetViewDesc view;
  view.Format = format;
  view.MipSlice = 0;
  return gpu::Succeeded(device.GetDevice()->CreateRenderTargetView(texture, &view, &renderTargetView));
}

void RenderTarget::Clear(const float colour[4]) {
  // An empty view clears nothing; the device treats none as a no-op.
  if (renderTargetView) device.GetContext()->ClearRenderTargetView(renderTargetView, colour);
}

void RenderTarget::SetAsTarget(DepthBuffer* depth) {
  BindWholeTarget(device.GetContext(), renderTargetView, depth ? depth->GetDepthStencilView() : nullptr, width, height);
}

}  // namespace render
