#include "headset/openxr/XrImageChain.h"

#include "headset/openxr/XrVulkanCreator.h"
#include "gpu/VulkanInterop.h"
#include "platform/Log.h"

namespace headset::openxr {

namespace {

bool Succeeded(XrInstance instance, XrResult result, const char* call) {
  if (XR_SUCCEEDED(result)) return true;
  SayXrFailure(instance, call, result);
  return false;
}

// The images' transfer usage as Vulkan names it, which the runtime gives
// the images for these swapchain usage flags: what the textures may be
// copied from and into.
VkImageUsageFlags TransferUsage(XrSwapchainUsageFlags usage) {
  VkImageUsageFlags vk = 0;
  if (usage & XR_SWAPCHAIN_USAGE_TRANSFER_SRC_BIT) vk |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT) vk |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  return vk;
}

}  // namespace

XrResult XrImageChain::Create(XrInstance instance, XrSession session, gpu::Device* device, const Desc& desc) {
  instance_ = instance;
  desc_ = desc;
  XrSwapchainCreateInfo create{XR_TYPE_SWAPCHAIN_CREATE_INFO};
  create.next = desc.next;
  create.usageFlags = desc.usage;
  create.format = desc.format;
  create.sampleCount = 1;
  create.width = desc.width;
  create.height = desc.height;
  create.faceCount = 1;
  create.arraySize = 1;
  create.mipCount = 1;
  if (const XrResult made = xrCreateSwapchain(session, &create, &swapchain_); XR_FAILED(made)) {
    SayXrFailure(instance_, "xrCreateSwapchain", made);
    swapchain_ = XR_NULL_HANDLE;
    return made;
  }
  uint32_t count = 0;
  if (const XrResult listed = xrEnumerateSwapchainImages(swapchain_, 0, &count, nullptr); XR_FAILED(listed)) {
    SayXrFailure(instance_, "xrEnumerateSwapchainImages", listed);
    return listed;
  }
  // The texture list has room for kMaxImages; a longer chain could not be
  // drawn into whole, so it is refused rather than written past the list.
  if (count == 0 || count > kMaxImages) {
    platform::Log("openxr", platform::LogLevel::Error,
                  "a swapchain of %u images is more than the %u this program holds", count, kMaxImages);
    return XR_ERROR_RUNTIME_FAILURE;
  }
  XrSwapchainImageVulkan2KHR images[kMaxImages];
  for (auto& image : images) image = {XR_TYPE_SWAPCHAIN_IMAGE_VULKAN2_KHR};
  if (const XrResult listed =
          xrEnumerateSwapchainImages(swapchain_, count, &count, reinterpret_cast<XrSwapchainImageBaseHeader*>(images));
      XR_FAILED(listed)) {
    SayXrFailure(instance_, "xrEnumerateSwapchainImages", listed);
    return listed;
  }
  for (uint32_t i = 0; i < count; ++i) {
    gpu::WrapImage(device, images[i].image, static_cast<VkFormat>(desc.format), TransferUsage(desc.usage),
                   desc.textureFormat, desc.width, desc.height, desc.layout, textures_[i].Put());
    if (!textures_[i]) {
      platform::Log("openxr", platform::LogLevel::Error, "cannot use the runtime's swapchain image %u", i);
      return XR_ERROR_RUNTIME_FAILURE;
    }
    count_ = i + 1;
  }
  return XR_SUCCESS;
}

void XrImageChain::DropTextures() {
  for (auto& texture : textures_) texture.Reset();
  count_ = 0;
}

void XrImageChain::Destroy() {
  DropTextures();
  if (swapchain_) xrDestroySwapchain(swapchain_);
  swapchain_ = XR_NULL_HANDLE;
  acquired_ = false;
}

bool XrImageChain::Acquire() {
  XrSwapchainImageAcquireInfo acquire{XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO};
  uint32_t index = 0;
  if (!Succeeded(instance_, xrAcquireSwapchainImage(swapchain_, &acquire, &index), "xrAcquireSwapchainImage"))
    return false;
  acquired_ = true;
  current_ = index;
  XrSwapchainImageWaitInfo wait{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
  wait.timeout = XR_INFINITE_DURATION;
  return Succeeded(instance_, xrWaitSwapchainImage(swapchain_, &wait), "xrWaitSwapchainImage") && index < count_;
}

void XrImageChain::Release(gpu::DeviceContext* context) {
  if (!acquired_) return;
  // The runtime reads the image once released: our work on it must be
  // submitted and the image back in the layout it was handed out in.
  if (gpu::Texture2D* texture = Texture(current_); texture && context) gpu::ReturnImage(context, texture, desc_.layout);
  XrSwapchainImageReleaseInfo release{XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO};
  Succeeded(instance_, xrReleaseSwapchainImage(swapchain_, &release), "xrReleaseSwapchainImage");
  acquired_ = false;
}

}  // namespace headset::openxr
