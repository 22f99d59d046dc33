/*
 * Creates a single-mip 2-D texture and the views onto it, and owns those interfaces until the next
 * creation or the destructor. CreateTexture stores the size and format first, and both view
 * functions read that stored format, so the texture has to exist before a view is made. Each
 * creation step reports failure through its bool result, and whatever was made before the failure
 * stays until ReleaseTexture drops it.
 */
#include "render/Texture.h"

#include "gpu/ReleaseIfPresent.h"
#include "render/FormatSize.h"
#include "render/GpuSource.h"

namespace render {

Texture::Texture(GpuSource& device) : device_(device) {}

Texture::~Texture() { ReleaseTexture(); }

void Texture::ReleaseTexture() {
  ReleaseIfPresent(unorderedAccessView_);
  ReleaseIfPresent(shaderResourceView_);
  ReleaseIfPresent(texture_);
}

bool Texture::Create(uint32_t width, uint32_t height, gpu::Format format, const void* data) {
  gpu::SubresourceData initial;
  initial.pSysMem = data;
  // Bytes from one row to the next, without padding: 256 texels of a 4-byte format give 1024.
  initial.SysMemPitch = FormatSize(format) * width;
  if (!CreateTexture(width, height, format, gpu::kBindShaderResource, &initial)) return false;
  return CreateShaderResourceView();
}

bool Texture::CreateTexture(uint32_t width, uint32_t height, gpu::Format format, uint32_t bindFlags,
                            const gpu::SubresourceData* initial) {
  // A repeated Create replaces the old interfaces instead of leaking them.
  ReleaseTexture();
  // Stored before the creation call, so after a failure the getters still report the requested
  // size.
  this->width_ = width;
  this->height_ = height;
  this->format_ = format;
  gpu::Texture2DDesc desc;
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = format;
  desc.Usage = gpu::Usage::Default;
  desc.BindFlags = bindFlags;
  return gpu::Succeeded(device_.GetDevice()->CreateTexture2D(&desc, initial, &texture_));
}

bool Texture::CreateShaderResourceView() {
  gpu::ShaderResourceViewDesc desc;
  desc.Format = format_;
  desc.MostDetailedMip = 0;
  desc.MipLevels = 1;
  return gpu::Succeeded(device_.GetDevice()->CreateShaderResourceView(texture_, &desc, &shaderResourceView_));
}

bool Texture::CreateUnorderedAccessView() {
  // Released ahead of the texture check, so a repeated call never overwrites an owned pointer and
  // a failed one leaves no old view behind.
  ReleaseIfPresent(unorderedAccessView_);
  if (!texture_) return false;
  gpu::UnorderedAccessViewDesc desc;
  desc.Format = format_;
  desc.MipSlice = 0;
  return gpu::Succeeded(device_.GetDevice()->CreateUnorderedAccessView(texture_, &desc, &unorderedAccessView_));
}

gpu::UnorderedAccessView* Texture::GetUnorderedAccessView() { return unorderedAccessView_; }
uint32_t Texture::GetWidth() { return width_; }
uint32_t Texture::GetHeight() { return height_; }
uint32_t Texture::GetDepth() { return 1; }

}  // namespace render
