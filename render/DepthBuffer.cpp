#include "render/DepthBuffer.h"

#include "gpu/ReleaseIfPresent.h"
#include "render/GpuSource.h"

namespace render {

DepthBuffer::DepthBuffer(GpuSource& device) : device(device) {}

DepthBuffer::~DepthBuffer() { ReleaseBuffer(); }

void DepthBuffer::ReleaseBuffer() {
  ReleaseIfPresent(depthStencilView);
  ReleaseIfPresent(texture);
}

bool DepthBuffer::Create(uint32_t width, uint32_t height) {
  ReleaseBuffer();
  gpu::Texture2DDesc desc;
  desc.Width = width;
  desc.Height = height;
  desc.Format = gpu::kFormatD24UnormS8Uint;
  desc.Usage = gpu::Usage::Default;
  desc.BindFlags = gpu::kBindDepthStencil;
  if (!gpu::Succeeded(device.GetDevice()->CreateTexture2D(&desc, nullptr, &texture))) return false;

  gpu::DepthStencilViewDesc view;
  view.Format = gpu::kFormatD24UnormS8Uint;
  view.Flags = 0;
  view.MipSlice = 0;
  return gpu::Succeeded(device.GetDevice()->CreateDepthStencilView(texture, &view, &depthStencilView));
}

void DepthBuffer::Clear(float depth) {
  if (depthStencilView) device.GetContext()->ClearDepthStencilView(depthStencilView, gpu::kClearDepth, depth, 0);
}

}  // namespace render
