// The application's VkDevice as the runtime uses it: swapchain images are made
// on it, and the compositor reads them back on the application's own queue,
// after the work the application submitted there before releasing them.
#pragma once

#include <vector>

#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

struct VulkanGraphics;

class VulkanDevice {
 public:
  VulkanDevice() = default;
  ~VulkanDevice();
  VulkanDevice(const VulkanDevice&) = delete;
  VulkanDevice& operator=(const VulkanDevice&) = delete;

  // False when the binding does not describe a usable device; the object
  // then stays empty and every call on it fails.
  bool Open(const VulkanGraphics& graphics, const XrGraphicsBindingVulkan2KHR& binding);
  bool Ready() const { return cmd_ != VK_NULL_HANDLE; }
  uint32_t InstanceApiVersion() const { return apiVersion_; }

  struct Image {
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
  };
  // Device-local image; false (nothing left behind) on failure.
  bool CreateImage(const VkImageCreateInfo& info, Image* out);
  void DestroyImage(Image* image);
  bool FormatSupports(VkFormat format, VkFormatFeatureFlags features) const;

  // Moves fresh images (every aspect of their format) to the layout an
  // acquired image is in.
  bool PrepareForFirstUse(VkImage image, VkImageAspectFlags aspects, uint32_t layers, VkImageLayout layout);
  // Copies `rect` of one layer (4-byte texels, in an attachment-layout image)
  // into `texels`, rows top first.
  bool ReadBack(VkImage image, uint32_t layer, const XrRect2Di& rect, std::vector<uint8_t>* texels);
  void WaitIdle();

 private:
  bool Record(VkCommandBuffer* cmd);
  bool SubmitAndWait();
  bool EnsureReadBuffer(VkDeviceSize size);
  uint32_t MemoryType(uint32_t bits, VkMemoryPropertyFlags wanted) const;

  // A table of names, kept as written.
  // clang-format off
#define XRRT_DEVICE_FUNCTIONS(X)                                                                        \
  X(vkGetDeviceQueue) X(vkCreateImage) X(vkDestroyImage) X(vkGetImageMemoryRequirements)                \
  X(vkAllocateMemory) X(vkFreeMemory) X(vkBindImageMemory) X(vkCreateBuffer) X(vkDestroyBuffer)         \
  X(vkGetBufferMemoryRequirements) X(vkBindBufferMemory) X(vkMapMemory) X(vkUnmapMemory)               \
  X(vkCreateCommandPool) X(vkDestroyCommandPool) X(vkAllocateCommandBuffers) X(vkBeginCommandBuffer)   \
  X(vkEndCommandBuffer) X(vkCmdPipelineBarrier) X(vkCmdCopyImageToBuffer) X(vkQueueSubmit)             \
  X(vkQueueWaitIdle) X(vkDeviceWaitIdle) X(vkCreateFence) X(vkDestroyFence) X(vkWaitForFences)         \
  X(vkResetFences) X(vkResetCommandPool)
  // clang-format on
#define XRRT_DECLARE(fn) PFN_##fn fn = nullptr;
  XRRT_DEVICE_FUNCTIONS(XRRT_DECLARE)
#undef XRRT_DECLARE
  PFN_vkGetPhysicalDeviceFormatProperties vkGetPhysicalDeviceFormatProperties = nullptr;

  VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
  VkDevice device_ = VK_NULL_HANDLE;
  VkQueue queue_ = VK_NULL_HANDLE;
  uint32_t apiVersion_ = VK_API_VERSION_1_0;
  VkPhysicalDeviceMemoryProperties memory_{};
  VkCommandPool pool_ = VK_NULL_HANDLE;
  VkCommandBuffer cmd_ = VK_NULL_HANDLE;
  VkFence fence_ = VK_NULL_HANDLE;
  VkBuffer readBuffer_ = VK_NULL_HANDLE;
  VkDeviceMemory readMemory_ = VK_NULL_HANDLE;
  VkDeviceSize readSize_ = 0;
  void* readMapped_ = nullptr;
};

}  // namespace simhmd::openxr
