// The seam for a headset runtime that shares the program's Vulkan objects:
// it makes the instance and device itself (so it can add what it needs), names
// the physical device it drives, and hands out images of its own that the
// program draws into. Callers of this header see Vulkan; Gpu.h stays free of it.
#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>

#include "gpu/Gpu.h"

namespace gpu {

// Makes the Vulkan instance and device in place of the layer. The layer fills
// the create infos as it would for itself; the creator may extend them.
class VulkanCreator {
 public:
  virtual ~VulkanCreator() = default;
  virtual VkResult CreateInstance(const VkInstanceCreateInfo& info, VkInstance* instance) = 0;
  // The one physical device the device must be made on; VK_NULL_HANDLE when
  // the creator cannot name one.
  virtual VkPhysicalDevice PhysicalDevice(VkInstance instance) = 0;
  virtual VkResult CreateDevice(VkPhysicalDevice physical, const VkDeviceCreateInfo& info, VkDevice* device) = 0;
};

// What a runtime is told about the device it shares.
struct VulkanHandles {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  uint32_t queueFamily = 0;
  uint32_t queueIndex = 0;
};

// False for a null device or one this layer did not make.
bool GetVulkanHandles(Device* device, VulkanHandles* handles);

// A texture over an image someone else owns; releasing the texture leaves
// the image alone, and the image must be in `layout` now. `format` is how the
// layer treats it:
//  - the image's own 8-bit RGBA format, or kFormatR8G8B8A8Typeless for an
//    R8G8B8A8 image made with mutable format (so that a UNORM view can store
//    values unchanged into an sRGB image): a render target and shader
//    resource, the image made with colour-attachment and sampled usage;
//  - kFormatD24UnormS8Uint for an image of DepthImageFormat(device): a depth
//    target, the image made with depth-attachment usage.
// `usage` is the image's: the texture may be copied into (and blitted into)
// where it holds transfer-destination usage, copied from and read back
// where it holds transfer-source usage, as a texture made with the copy
// misc flags may.
Result WrapImage(Device* device, VkImage image, VkFormat imageFormat, VkImageUsageFlags usage, Format format,
                 uint32_t width, uint32_t height, VkImageLayout layout, Texture2D** texture);

// The Vulkan format of the layer's depth textures (kFormatD24UnormS8Uint
// stands for the first of D24S8, D32S8 and D32 the device draws depth into),
// or VK_FORMAT_UNDEFINED for a device this layer did not make.
VkFormat DepthImageFormat(Device* device);

// Submits every recorded command with the wrapped texture moved into
// `layout` at the end, without waiting for the GPU: work its owner submits
// to the same queue afterwards (the OpenXR runtime's, once the image is
// released) sees the image finished and in `layout`. The caller must not use
// the queue from another thread meanwhile. False when the GPU has failed.
bool ReturnImage(DeviceContext* context, Texture2D* texture, VkImageLayout layout);

}  // namespace gpu
