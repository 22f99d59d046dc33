/*
 * Makes a depth texture and the view on it, then clears or discards through that view. Create
 * comes first: without a view, Clear and Discard do nothing. A further Create releases the old
 * pair before it makes the new one, so pointers taken from the getters must be fetched again after
 * it.
 */
#include "render/DepthBuffer.h"

#include "gpu/ReleaseIfPresent.h"
#include "render/GpuSource.h"

namespace render {

DepthBuffer::DepthBuffer(GpuSource& device) : device_(device) {}

DepthBuffer::~DepthBuffer() { ReleaseBuffer(); }

void DepthBuffer::ReleaseBuffer() {
  ReleaseIfPresent(depthStencilView_);
  ReleaseIfPresent(texture_);
}

bool DepthBuffer::Create(uint32_t width, uint32_t height, bool copiedFrom) {
  ReleaseBuffer();
  gpu::Texture2DDesc desc;
  desc.Width = width;
  desc.Height = height;
  desc.Format = gpu::kFormatD24UnormS8Uint;
  desc.Usage = gpu::Usage::Default;
  desc.BindFlags = gpu::kBindDepthStencil;
  desc.MiscFlags = copiedFrom ? gpu::kMiscCopySource : 0;
  if (!gpu::Succeeded(device_.GetDevice()->CreateTexture2D(&desc, nullptr, &texture_))) return false;

  gpu::DepthStencilViewDesc view;
  view.Format = gpu::kFormatD24UnormS8Uint;
  view.Flags = 0;
  view.MipSlice = 0;
  // If only the view fails, the texture stays held until the next Create or the destructor.
  return gpu::Succeeded(device_.GetDevice()->CreateDepthStencilView(texture_, &view, &depthStencilView_));
}

void DepthBuffer::Clear(float depth) {
  if (depthStencilView_) device_.GetContext()->ClearDepthStencilView(depthStencilView_, gpu::kClearDepth, depth, 0);
}

void DepthBuffer::Discard() {
  if (depthStencilView_) device_.GetContext()->DiscardView(depthStencilView_);
}

}  // namespace render
