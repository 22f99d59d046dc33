/*
 * Makes Vulkan images on a device the application owns and copies their texels back to host
 * memory. Open must succeed first: it loads the device functions and builds the single command
 * buffer and fence that all recorded work shares. Each piece of work then runs from Record through
 * a few commands to SubmitAndWait, which blocks until the queue has finished, so there is one
 * submission at a time. ReadBack adds a host-visible buffer that is kept between calls and grows
 * on demand.
 */
#include "simhmd/openxr/VulkanDevice.h"

#include "simhmd/openxr/VulkanEnable2.h"

namespace simhmd::openxr {

// Frees only what this object made; the VkDevice stays alive because it belongs to the
// application. The null checks let this run after an Open that stopped halfway. Destroying the
// pool also frees cmd_, and freeing readMemory_ also unmaps it.
VulkanDevice::~VulkanDevice() {
  if (!device_) return;
  if (vkDeviceWaitIdle) vkDeviceWaitIdle(device_);
  if (readBuffer_) vkDestroyBuffer(device_, readBuffer_, nullptr);
  if (readMemory_) vkFreeMemory(device_, readMemory_, nullptr);
  if (fence_) vkDestroyFence(device_, fence_, nullptr);
  if (pool_) vkDestroyCommandPool(device_, pool_, nullptr);
}

// Works in stages, and cmd_ is set last, so Ready() stays false unless every stage succeeded.
// Whatever an unfinished Open had already created is left for the destructor.
bool VulkanDevice::Open(const VulkanGraphics& graphics, const XrGraphicsBindingVulkan2KHR& binding) {
  PFN_vkGetInstanceProcAddr lookup = graphics.getInstanceProcAddr;
  if (!lookup || !binding.instance || !binding.device) return false;
  auto getDeviceProcAddr = reinterpret_cast<PFN_vkGetDeviceProcAddr>(lookup(binding.instance, "vkGetDeviceProcAddr"));
  auto getMemoryProperties = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(
      lookup(binding.instance, "vkGetPhysicalDeviceMemoryProperties"));
  // This function takes a physical device, so it has to come from the instance lookup;
  // vkGetDeviceProcAddr returns device-level functions only.
  vkGetPhysicalDeviceFormatProperties = reinterpret_cast<PFN_vkGetPhysicalDeviceFormatProperties>(
      lookup(binding.instance, "vkGetPhysicalDeviceFormatProperties"));
  if (!getDeviceProcAddr || !getMemoryProperties || !vkGetPhysicalDeviceFormatProperties) return false;
  bool complete = true;
// The && stops loading at the first name the device does not provide, which leaves that pointer
// and the later ones null.
#define XRRT_LOAD(fn) complete = complete && (fn = reinterpret_cast<PFN_##fn>(getDeviceProcAddr(binding.device, #fn)));
  XRRT_DEVICE_FUNCTIONS(XRRT_LOAD)
#undef XRRT_LOAD
  if (!complete) return false;

  physicalDevice_ = binding.physicalDevice;
  apiVersion_ = graphics.instanceApiVersion;
  getMemoryProperties(physicalDevice_, &memory_);
  vkGetDeviceQueue(binding.device, binding.queueFamilyIndex, binding.queueIndex, &queue_);
  if (!queue_) return false;
  // Set only once the whole function table is loaded, since the destructor takes a non-null
  // device_ as leave to call through it.
  device_ = binding.device;

  VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  // The pool has no flag for resetting single command buffers, so Record resets the whole pool
  // instead.
  poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  poolInfo.queueFamilyIndex = binding.queueFamilyIndex;
  VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  if (vkCreateCommandPool(device_, &poolInfo, nullptr, &pool_) != VK_SUCCESS ||
      vkCreateFence(device_, &fenceInfo, nullptr, &fence_) != VK_SUCCESS)
    return false;
  VkCommandBufferAllocateInfo allocInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  allocInfo.commandPool = pool_;
  allocInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  allocInfo.commandBufferCount = 1;
  VkCommandBuffer cmd = VK_NULL_HANDLE;
  if (vkAllocateCommandBuffers(device_, &allocInfo, &cmd) != VK_SUCCESS) return false;
  cmd_ = cmd;
  return true;
}

// Returns the lowest memory type index that is set in `bits` and has all `wanted` flags, or
// UINT32_MAX if there is none. With bits 0b1010, types 1 and 3 are candidates; if type 1 lacks a
// wanted flag, the result is 3.
uint32_t VulkanDevice::MemoryType(uint32_t bits, VkMemoryPropertyFlags wanted) const {
  for (uint32_t i = 0; i < memory_.memoryTypeCount; ++i)
    if ((bits & (1u << i)) && (memory_.memoryTypes[i].propertyFlags & wanted) == wanted) return i;
  return UINT32_MAX;
}

// True only if every requested feature is there for optimal tiling; linear tiling is not
// considered.
bool VulkanDevice::FormatSupports(VkFormat format, VkFormatFeatureFlags features) const {
  if (!Ready()) return false;
  VkFormatProperties props{};
  vkGetPhysicalDeviceFormatProperties(physicalDevice_, format, &props);
  return (props.optimalTilingFeatures & features) == features;
}

bool VulkanDevice::CreateImage(const VkImageCreateInfo& info, Image* out) {
  *out = Image{};
  if (!Ready() || vkCreateImage(device_, &info, nullptr, &out->image) != VK_SUCCESS) {
    out->image = VK_NULL_HANDLE;
    return false;
  }
  VkMemoryRequirements needs;
  vkGetImageMemoryRequirements(device_, out->image, &needs);
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = needs.size;
  alloc.memoryTypeIndex = MemoryType(needs.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  // On failure DestroyImage releases what exists so far and empties `out`, so the caller has
  // nothing to free.
  if (alloc.memoryTypeIndex == UINT32_MAX || vkAllocateMemory(device_, &alloc, nullptr, &out->memory) != VK_SUCCESS ||
      vkBindImageMemory(device_, out->image, out->memory, 0) != VK_SUCCESS) {
    DestroyImage(out);
    return false;
  }
  return true;
}

// Either handle may be null, and the reset at the end makes a second call on the same Image do
// nothing.
void VulkanDevice::DestroyImage(Image* image) {
  if (image->image) vkDestroyImage(device_, image->image, nullptr);
  if (image->memory) vkFreeMemory(device_, image->memory, nullptr);
  *image = Image{};
}

// Resetting the pool discards the previous recording, which must have finished executing; that is
// why submissions go through SubmitAndWait.
bool VulkanDevice::Record(VkCommandBuffer* cmd) {
  if (!Ready() || vkResetCommandPool(device_, pool_, 0) != VK_SUCCESS) return false;
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  if (vkBeginCommandBuffer(cmd_, &begin) != VK_SUCCESS) return false;
  *cmd = cmd_;
  return true;
}

bool VulkanDevice::SubmitAndWait() {
  if (vkEndCommandBuffer(cmd_) != VK_SUCCESS) return false;
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &cmd_;
  if (vkQueueSubmit(queue_, 1, &submit, fence_) != VK_SUCCESS) return false;
  bool done = vkWaitForFences(device_, 1, &fence_, VK_TRUE, UINT64_MAX) == VK_SUCCESS;
  // vkQueueSubmit needs an unsignaled fence, so it is reset here for the next submission.
  vkResetFences(device_, 1, &fence_);
  return done;
}

bool VulkanDevice::PrepareForFirstUse(VkImage image, VkImageAspectFlags aspects, uint32_t layers,
                                      VkImageLayout layout) {
  VkCommandBuffer cmd;
  if (!Record(&cmd)) return false;
  VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  bool depth = layout == VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  barrier.dstAccessMask = depth ? VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT : VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
  // UNDEFINED lets the driver discard the contents, which suits only an image that holds nothing
  // yet.
  barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  barrier.newLayout = layout;
  barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = image;
  barrier.subresourceRange = {aspects, 0, VK_REMAINING_MIP_LEVELS, 0, layers};
  // The application's first use of the image chains with these stages.
  const VkPipelineStageFlags firstUse =
      depth ? VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT
            : VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                  VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, firstUse, 0, 0, nullptr, 0, nullptr, 1, &barrier);
  return SubmitAndWait();
}

// Grows but never shrinks: after a request for 6000 bytes, one for 4000 reuses the same buffer and
// mapping.
bool VulkanDevice::EnsureReadBuffer(VkDeviceSize size) {
  if (size <= readSize_) return true;
  if (readBuffer_) vkDestroyBuffer(device_, readBuffer_, nullptr);
  if (readMemory_) vkFreeMemory(device_, readMemory_, nullptr);
  readBuffer_ = VK_NULL_HANDLE;
  readMemory_ = VK_NULL_HANDLE;
  // The size stays zero until the new buffer is bound and mapped, so after a failure the next
  // non-empty request cleans up and starts again.
  readSize_ = 0;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.size = size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (vkCreateBuffer(device_, &info, nullptr, &readBuffer_) != VK_SUCCESS) {
    readBuffer_ = VK_NULL_HANDLE;
    return false;
  }
  VkMemoryRequirements needs;
  vkGetBufferMemoryRequirements(device_, readBuffer_, &needs);
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.allocationSize = needs.size;
  // Coherent memory spares ReadBack a vkInvalidateMappedMemoryRanges call before it reads the
  // mapping.
  alloc.memoryTypeIndex =
      MemoryType(needs.memoryTypeBits, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
  if (alloc.memoryTypeIndex == UINT32_MAX || vkAllocateMemory(device_, &alloc, nullptr, &readMemory_) != VK_SUCCESS) {
    readMemory_ = VK_NULL_HANDLE;
    return false;
  }
  if (vkBindBufferMemory(device_, readBuffer_, readMemory_, 0) != VK_SUCCESS ||
      vkMapMemory(device_, readMemory_, 0, VK_WHOLE_SIZE, 0, &readMapped_) != VK_SUCCESS)
    return false;
  readSize_ = size;
  return true;
}

bool VulkanDevice::ReadBack(VkImage image, uint32_t layer, const XrRect2Di& rect, std::vector<uint8_t>* texels) {
  uint32_t width = static_cast<uint32_t>(rect.extent.width), height = static_cast<uint32_t>(rect.extent.height);
  // Widening the first factor keeps the product in 64 bits. A 1024 by 1024 rectangle needs 4194304
  // bytes.
  VkDeviceSize size = VkDeviceSize{width} * height * 4;
  VkCommandBuffer cmd;
  if (!Ready() || !EnsureReadBuffer(size) || !Record(&cmd)) return false;
  // The application's work on the image was submitted to this queue before it
  // released the image; the barrier orders the copy after all of it.
  VkImageMemoryBarrier toCopy{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  toCopy.srcAccessMask =
      VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
  toCopy.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
  toCopy.oldLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  toCopy.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  toCopy.srcQueueFamilyIndex = toCopy.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  toCopy.image = image;
  toCopy.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, layer, 1};
  // The stages its writes can come from: drawing, shaders and copies.
  const VkPipelineStageFlags writers = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                                       VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT |
                                       VK_PIPELINE_STAGE_TRANSFER_BIT;
  vkCmdPipelineBarrier(cmd, writers, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0, nullptr, 1, &toCopy);
  // The zeroed row length and image height mean tightly packed rows, so the buffer holds exactly
  // `size` bytes of texels.
  VkBufferImageCopy region{};
  region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, layer, 1};
  region.imageOffset = {rect.offset.x, rect.offset.y, 0};
  region.imageExtent = {width, height, 1};
  vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, readBuffer_, 1, &region);
  // Returns the layer to the attachment layout, which the application expects and the next
  // ReadBack names as its old layout.
  VkImageMemoryBarrier back = toCopy;
  back.srcAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
  back.dstAccessMask = 0;
  back.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
  back.newLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr, 0,
                       nullptr, 1, &back);
  if (!SubmitAndWait()) return false;
  const uint8_t* bytes = static_cast<const uint8_t*>(readMapped_);
  // Copied out because the next ReadBack overwrites the mapped buffer.
  texels->assign(bytes, bytes + size);
  return true;
}

void VulkanDevice::WaitIdle() {
  // Without a completed Open, the queue and the function pointer may still be null.
  if (Ready()) vkQueueWaitIdle(queue_);
}

}  // namespace simhmd::openxr
