#include "simhmd/openxr/SwapchainBound.h"

#include <vulkan/vulkan.h>

#include <algorithm>
#include <vector>

#include "simhmd/openxr/Swapchain.h"

namespace simhmd::openxr {
namespace {

// What bounds an image on one device, apart from the bytes it takes, which
// the device itself is asked for.
struct DeviceImageLimits {
  uint32_t maxSide = 0;          // image, framebuffer and viewport sides
  uint64_t maxAllocation = 0;    // one allocation's bytes; 0: no limit known
  uint64_t deviceLocalHeap = 0;  // the largest device-local heap's bytes; 0: none known
};

// The side no swapchain exceeds, whatever the device: also the bound when no
// device can be looked at (the application then fails on its own Vulkan calls).
constexpr uint32_t kLargestSide = 16384;

// The bytes one square swapchain image of `side` takes on the device, with
// every mip level, in the widest colour format offered (all take 4 bytes a texel),
// as the device itself says; 0 when it would not make the image.
uint64_t ImageBytes(VkDevice device, uint32_t side) {
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = WidestColourFormat();
  info.extent = {side, side, 1};
  info.mipLevels = MipLevelsFor(side, side);
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
               VK_IMAGE_USAGE_SAMPLED_BIT;
  VkImage image = VK_NULL_HANDLE;
  // An image without memory costs nothing: only its requirements are asked for.
  if (vkCreateImage(device, &info, nullptr, &image) != VK_SUCCESS) return 0;
  VkMemoryRequirements needs{};
  vkGetImageMemoryRequirements(device, image, &needs);
  vkDestroyImage(device, image, nullptr);
  return needs.size;
}

bool Fits(VkDevice device, const DeviceImageLimits& limits, uint32_t side) {
  const uint64_t image = ImageBytes(device, side);
  if (image == 0 || (limits.maxAllocation && image > limits.maxAllocation)) return false;
  return !limits.deviceLocalHeap || image * kImagesPerSwapchain <= limits.deviceLocalHeap;
}

// The largest square side whose swapchain (every image, with every mip
// level) fits into one allocation each and into the device's memory together.
uint32_t LargestSwapchainSide(VkDevice device, const DeviceImageLimits& limits) {
  uint32_t low = 0, high = std::min(limits.maxSide, kLargestSide);
  while (low < high) {  // by halving
    const uint32_t mid = low + (high - low + 1) / 2;
    if (Fits(device, limits, mid))
      low = mid;
    else
      high = mid - 1;
  }
  return low;
}

VkDevice MakeDevice(VkPhysicalDevice physical) {
  const float priority = 1.0f;
  VkDeviceQueueCreateInfo queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queue.queueFamilyIndex = 0;
  queue.queueCount = 1;
  queue.pQueuePriorities = &priority;
  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queue;
  VkDevice device = VK_NULL_HANDLE;
  return vkCreateDevice(physical, &info, nullptr, &device) == VK_SUCCESS ? device : VK_NULL_HANDLE;
}

}  // namespace

SwapchainBound ProbeSwapchainBound() {
  SwapchainBound bound;
  bound.maxSide = kLargestSide;
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "Vell simulated headset";
  app.apiVersion = VK_API_VERSION_1_1;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  VkInstance instance = VK_NULL_HANDLE;
  if (vkCreateInstance(&info, nullptr, &instance) != VK_SUCCESS) return bound;
  uint32_t count = 0;
  std::vector<VkPhysicalDevice> devices;
  if (vkEnumeratePhysicalDevices(instance, &count, nullptr) == VK_SUCCESS && count > 0) {
    devices.resize(count);
    if (vkEnumeratePhysicalDevices(instance, &count, devices.data()) < 0) devices.clear();
    devices.resize(std::min<size_t>(devices.size(), count));
  }
  if (!devices.empty()) {
    VkPhysicalDeviceMaintenance3Properties maintenance3{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES};
    VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    vkGetPhysicalDeviceProperties(devices[0], &properties.properties);
    const bool has11 = properties.properties.apiVersion >= VK_API_VERSION_1_1;
    if (has11) {
      properties.pNext = &maintenance3;
      vkGetPhysicalDeviceProperties2(devices[0], &properties);
    }
    const VkPhysicalDeviceLimits& l = properties.properties.limits;
    DeviceImageLimits limits;
    limits.maxSide = std::min({l.maxImageDimension2D, l.maxFramebufferWidth, l.maxFramebufferHeight,
                               l.maxViewportDimensions[0], l.maxViewportDimensions[1]});
    limits.maxAllocation = has11 ? maintenance3.maxMemoryAllocationSize : 0;
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(devices[0], &memory);
    for (uint32_t i = 0; i < memory.memoryHeapCount; ++i)
      if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
        limits.deviceLocalHeap = std::max<uint64_t>(limits.deviceLocalHeap, memory.memoryHeaps[i].size);
    if (VkDevice device = MakeDevice(devices[0])) {
      bound.probed = true;
      bound.deviceName = properties.properties.deviceName;
      bound.maxSide = LargestSwapchainSide(device, limits);
      vkDestroyDevice(device, nullptr);
    }
  }
  vkDestroyInstance(instance, nullptr);
  return bound;
}

}  // namespace simhmd::openxr
