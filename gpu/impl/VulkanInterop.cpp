/*
 * Lets code that works with Vulkan directly share images with a gpu::Device. It can read the
 * device's raw handles, wrap an image it owns as a Texture2D, and after drawing give the image
 * back in a layout of its choice. The wrapper only borrows the image, so the owner must keep it
 * alive while the texture is in use.
 */
#include "gpu/VulkanInterop.h"

#include "gpu/impl/DeviceImpl.h"
#include "gpu/impl/Diagnostics.h"
#include "gpu/impl/Formats.h"
#include "gpu/impl/ImmediateContext.h"
#include "gpu/impl/Resources.h"

namespace gpu {

namespace {

// The image formats a wrapped texture of `format` may sit on.
bool ImageFits(const VulkanCore& core, Format format, VkFormat imageFormat) {
  // The second test matters when no depth format was found: an undefined image format would
  // otherwise match the undefined depthFormat.
  if (format == kFormatD24UnormS8Uint) return imageFormat == core.depthFormat && imageFormat != VK_FORMAT_UNDEFINED;
  // A typeless texture can be viewed as either variant, so both are accepted; the typed formats
  // below need their exact Vulkan counterpart.
  if (format == kFormatR8G8B8A8Typeless)
    return imageFormat == VK_FORMAT_R8G8B8A8_UNORM || imageFormat == VK_FORMAT_R8G8B8A8_SRGB;
  if (format != kFormatR8G8B8A8Unorm && format != kFormatR8G8B8A8UnormSrgb) return false;
  const FormatInfo* info = FindFormat(format);
  return info && info->vk == imageFormat;
}

}  // namespace

bool GetVulkanHandles(Device* device, VulkanHandles* handles) {
  auto* impl = dynamic_cast<DeviceImpl*>(device);
  if (!impl || !handles) return false;
  const VulkanCore& core = *impl->core();
  handles->instance = core.instance;
  handles->physical = core.physical;
  handles->device = core.device;
  handles->queueFamily = core.queueFamily;
  handles->queueIndex = core.queueIndex;
  return true;
}

Result WrapImage(Device* device, VkImage image, VkFormat imageFormat, VkImageUsageFlags usage, Format format,
                 uint32_t width, uint32_t height, VkImageLayout layout, Texture2D** texture) {
  constexpr const char* kCall = "WrapImage";
  if (!texture) return diag::Refuse(kCall, Refusal::NoOutPointer);
  *texture = nullptr;
  auto* impl = dynamic_cast<DeviceImpl*>(device);
  if (!impl) return diag::Refuse(kCall, Refusal::NotThisLayersDevice);
  if (image == VK_NULL_HANDLE) return diag::Refuse(kCall, Refusal::NoImage);
  if (width == 0 || height == 0) return diag::Refuse(kCall, Refusal::EmptyTexture);
  if (!ImageFits(*impl->core(), format, imageFormat)) return diag::Refuse(kCall, Refusal::ImageFormat);
  Texture2DDesc desc;
  desc.Width = width;
  desc.Height = height;
  desc.Format = format;
  desc.BindFlags = format == kFormatD24UnormS8Uint ? kBindDepthStencil : kBindRenderTarget | kBindShaderResource;
  VulkanImage borrowed;
  borrowed.image = image;
  auto* wrapped = new TextureImpl(impl->core(), desc, imageFormat, borrowed, TextureImpl::Ownership::Borrowed);
  // The usage the image was created with decides whether copies are possible, since Vulkan allows
  // none without the matching bit.
  wrapped->copySource = (usage & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0;
  wrapped->copyDestination = (usage & VK_IMAGE_USAGE_TRANSFER_DST_BIT) != 0;
  // Whoever owned the image last may have written it.
  wrapped->state = HandedOver(layout);
  *texture = wrapped;
  return kOk;
}

VkFormat DepthImageFormat(Device* device) {
  auto* impl = dynamic_cast<DeviceImpl*>(device);
  return impl ? impl->core()->depthFormat : VK_FORMAT_UNDEFINED;
}

bool ReturnImage(DeviceContext* context, Texture2D* texture, VkImageLayout layout) {
  auto* ctx = dynamic_cast<ImmediateContext*>(context);
  auto* impl = dynamic_cast<TextureImpl*>(texture);
  if (!ctx || !impl) return false;
  CommandRecorder& recorder = ctx->recorder();
  // The layout change must not fall inside a rendering pass, so an open one is ended before the
  // barrier is recorded.
  recorder.OutsideRendering();
  recorder.UseTexture(impl, HandedOver(layout));
  // The barrier has to be in the command buffer before Submit, or the image would be handed over
  // in its old layout.
  recorder.FlushBarriers();
  // Submitted, not waited for: the runtime's own work on this queue comes
  // after it, and the barrier above orders it.
  return recorder.Submit();
}

}  // namespace gpu
