// The Vulkan instance, device and queue shared by every object of one
// gpu::Device, with the memory helpers, the placeholder resources bound where a
// shader's slot is empty, and the list of handles waiting for the GPU to finish.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/impl/DeviceMemory.h"
#include "gpu/impl/Timeline.h"

namespace gpu {

struct VulkanBuffer {
  VkBuffer buffer = VK_NULL_HANDLE;
  MemorySlice memory;
  void* mapped = nullptr;  // host-visible buffers stay mapped for life
  VkDeviceSize size = 0;
};

struct VulkanImage {
  VkImage image = VK_NULL_HANDLE;
  MemorySlice memory;  // empty for images a headset runtime owns
};

class Device;
class VulkanCreator;
class UploadRing;

struct CoreOptions {
  std::vector<const char*> instanceExtensions;  // e.g. what SDL needs for a surface
  bool presentation = false;                    // needs VK_KHR_swapchain
  VulkanCreator* creator = nullptr;             // makes instance and device in our place
};

class VulkanCore {
 public:
  // Null with a message in *error when no usable Vulkan 1.3 device exists.
  static std::shared_ptr<VulkanCore> Create(const CoreOptions& options, std::string* error);
  ~VulkanCore();
  VulkanCore(const VulkanCore&) = delete;
  VulkanCore& operator=(const VulkanCore&) = delete;

  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  uint32_t queueFamily = 0;
  uint32_t queueIndex = 0;
  VkPhysicalDeviceProperties properties{};
  VkPhysicalDeviceMemoryProperties memoryProperties{};
  VkPhysicalDeviceFeatures enabledFeatures{};
  uint32_t maxPushDescriptors = 0;
  VkDeviceSize maxAllocationBytes = 0;         // the most one image or buffer may hold
  VkFormat depthFormat = VK_FORMAT_UNDEFINED;  // stands in for D24S8
  PFN_vkCmdPushDescriptorSetKHR cmdPushDescriptorSet = nullptr;
  bool lost = false;  // a submission failed; nothing more reaches the GPU
  // The device made on this core, while it lives: what its resources name
  // as their device.
  Device* owner = nullptr;

  // Placeholders for empty slots: a zeroed buffer, a 1x1 texture, a 1x1
  // storage image and a default sampler.
  VulkanBuffer dummyBuffer;
  VulkanImage dummyTexture;
  VkImageView dummyTextureView = VK_NULL_HANDLE;
  VulkanImage dummyStorage;
  VkImageView dummyStorageView = VK_NULL_HANDLE;
  VkSampler dummySampler = VK_NULL_HANDLE;

  // Every submission of the device, numbered; see Timeline.h.
  Timeline timeline;
  // Host-visible memory for what one submission reads from the CPU: dynamic
  // buffers' contents and upload staging. Made by Init, gone before the device.
  std::unique_ptr<UploadRing> ring;

  uint64_t NextId() { return ++lastId_; }
  // The owner with a reference added, or null.
  void GetOwner(Device** out) const;

  // A buffer in the memory its use wants (MemoryChooser.h); every use but
  // DeviceOnly gives a mapped buffer.
  bool CreateBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VulkanBuffer* out,
                    MemoryUse use = MemoryUse::PerFrame);
  void DestroyBuffer(VulkanBuffer* buffer);
  // Before the CPU reads what the GPU wrote into a mapped buffer: memory
  // that is cached but not coherent is invalidated (a no-op elsewhere).
  void MakeVisibleToHost(const VulkanBuffer& buffer) const;
  bool CreateImage(const VkImageCreateInfo& info, VulkanImage* out);
  void DestroyImage(VulkanImage* image);
  bool FormatSupports(VkFormat format, VkFormatFeatureFlags features) const;

  // Runs `record` in a one-off command buffer, submitted at once and never
  // waited for (the placeholders' first contents, before anything is recorded).
  bool RunNow(const std::function<void(VkCommandBuffer)>& record);

  // The newest submission that may use what exists now: the one being
  // recorded while commands are pending, else the last one submitted.
  Serial NewestUse() const { return commandsPending_ ? timeline.recording() : timeline.submitted(); }
  // Destroys Vulkan handles once every submission that may use them has
  // completed: now when none is pending, else when CollectGarbage sees it done.
  void Retire(std::function<void()> destroy);
  void RetireAfter(Serial serial, std::function<void()> destroy);
  template <typename Handle>
  void RetireHandle(Handle handle, void (*destroy)(VkDevice, Handle, const VkAllocationCallbacks*)) {
    VkDevice d = device;
    Retire([d, handle, destroy] { destroy(d, handle, nullptr); });
  }
  void SetCommandsPending(bool pending) { commandsPending_ = pending; }
  // Destroys what completed submissions were the last to use (`all`: everything, once the device is idle).
  void CollectGarbage(bool all = false);

 private:
  VulkanCore() = default;
  bool Init(const CoreOptions& options, std::string* error);
  bool CreatePlaceholders();

  // Made once the device exists, gone just before it.
  std::unique_ptr<VulkanMemorySource> memorySource_;
  std::unique_ptr<DeviceMemory> memory_;
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  VkCommandPool uploadPool_ = VK_NULL_HANDLE;
  struct Garbage {
    Serial serial;
    std::function<void()> destroy;
  };
  std::deque<Garbage> garbage_;  // in submission order
  bool commandsPending_ = false;
  uint64_t lastId_ = 0;
};

}  // namespace gpu
