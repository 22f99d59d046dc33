// A 2-D GPU texture with one mip level, sampled by the shaders and, for
// render targets, also written by compute passes through an unordered-access
// view. A texture whose creation failed keeps whatever views it got and binds
// as none for the rest.
#pragma once

#include <cstdint>

#include "gpu/Gpu.h"
#include "render/GpuSource.h"

namespace render {

class Texture {
 public:
  explicit Texture(GpuSource& device);
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Makes the view compute passes write through. Only render targets carry
  // the unordered-access bind flag, so it is meant for them.
  virtual bool CreateUnorderedAccessView();
  // None until CreateUnorderedAccessView succeeded.
  virtual gpu::UnorderedAccessView* GetUnorderedAccessView();
  virtual uint32_t GetWidth();
  virtual uint32_t GetHeight();
  // Textures are flat, so a dispatch over one has a single group in z.
  virtual uint32_t GetDepth();
  virtual ~Texture();
  // `data` holds `height` rows of `width` texels, tightly packed, top row
  // first. Stops at the first failing call.
  virtual bool Create(uint32_t width, uint32_t height, gpu::Format format, const void* data);

  gpu::ShaderResourceView* GetShaderResourceView() { return shaderResourceView_; }
  gpu::Texture2D* GetTexture() { return texture_; }

 protected:
  // Stores the size and format and creates the texture, after dropping what
  // an earlier Create left.
  bool CreateTexture(uint32_t width, uint32_t height, gpu::Format format, uint32_t bindFlags,
                     const gpu::SubresourceData* initial);
  // Creates the shader-resource view on `texture` with the stored format.
  bool CreateShaderResourceView();
  // Drops every interface this class owns, views first.
  void ReleaseTexture();

  GpuSource& device_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  gpu::Format format_ = gpu::kFormatUnknown;
  gpu::Texture2D* texture_ = nullptr;
  gpu::ShaderResourceView* shaderResourceView_ = nullptr;
  gpu::UnorderedAccessView* unorderedAccessView_ = nullptr;
};

}  // namespace render
