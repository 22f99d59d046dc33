// One OpenXR swapchain whose Vulkan images the runtime made on our GPU
// device, each wrapped as a texture of the GPU layer. Its image goes through
// the order OpenXR sets: acquired and waited for, drawn or copied into,
// handed back in the layout the runtime wants (with the work recorded so far
// submitted) and released.
#pragma once

#include <cstdint>

#include "headset/openxr/XrHeaders.h"
#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"

namespace headset::openxr {

class XrImageChain {
 public:
  static constexpr uint32_t kMaxImages = 8;

  struct Desc {
    int64_t format = 0;
    XrSwapchainUsageFlags usage = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    const void* next = nullptr;                        // chained to the create info
    gpu::Format textureFormat = gpu::kFormatUnknown;   // how the GPU layer treats the images
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;  // an acquired image's, and a released one's
  };

  XrImageChain() = default;
  ~XrImageChain() { Destroy(); }
  XrImageChain(const XrImageChain&) = delete;
  XrImageChain& operator=(const XrImageChain&) = delete;

  // The swapchain and a texture over each image. A failure (said why) at the
  // first step that fails: the runtime's result, or XR_ERROR_RUNTIME_FAILURE
  // for one of ours; what was made stays for Destroy. `instance` names the
  // runtime's results in messages.
  XrResult Create(XrInstance instance, XrSession session, gpu::Device* device, const Desc& desc);
  // Our textures first (the GPU must be done with them), then the swapchain.
  void DropTextures();
  void Destroy();

  bool Acquire();
  // Submits the work recorded so far with the image back in its layout, then
  // releases it. Nothing when no image is acquired.
  void Release(gpu::DeviceContext* context);

  bool Acquired() const { return acquired_; }
  uint32_t Count() const { return count_; }
  uint32_t CurrentIndex() const { return current_; }
  gpu::Texture2D* Texture(uint32_t index) const { return index < count_ ? textures_[index].get() : nullptr; }
  // The acquired image's texture, or null.
  gpu::Texture2D* Current() const { return acquired_ ? Texture(current_) : nullptr; }
  XrSwapchain Handle() const { return swapchain_; }
  const Desc& Description() const { return desc_; }

 private:
  XrInstance instance_ = XR_NULL_HANDLE;
  XrSwapchain swapchain_ = XR_NULL_HANDLE;
  Desc desc_;
  gpu::RefPtr<gpu::Texture2D> textures_[kMaxImages];
  uint32_t count_ = 0;
  uint32_t current_ = 0;
  bool acquired_ = false;
};

}  // namespace headset::openxr
