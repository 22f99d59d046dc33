#include "simhmd/openxr/SwapchainBound.h"

#include <vulkan/vulkan.h>

#include <algorithm>
#include <vector>

#include "simhmd/openxr/Swapchain.h"

namespace xrrt {
namespace {

// No format the runtime offers takes more bytes a texel.
constexpr uint64_t kWidestTexelBytes = 4;
// The side no swapchain exceeds, whatever the device: also the bound when no
// device can be looked at (the application then fails on its own Vulkan calls).
constexpr uint32_t kLargestSide = 16384;

uint64_t ImageBytesWithMips(uint32_t side) {
  uint64_t texels = 0;
  for (uint64_t s = side; s >= 1; s /= 2) texels += s * s;
  return texels * kWidestTexelBytes;
}

bool Fits(const DeviceImageLimits& limits, uint32_t side) {
  const uint64_t image = ImageBytesWithMips(side);
  if (limits.maxAllocation && image > limits.maxAllocation) return false;
  return !limits.deviceLocalHeap || image * kImagesPerSwapchain <= limits.deviceLocalHeap;
}

}  // namespace

uint32_t LargestSwapchainSide(const DeviceImageLimits& limits) {
  uint32_t low = 0, high = std::min(limits.maxSide, kLargestSide);
  while (low < high) {   // the largest side that fits, by halving
    const uint32_t mid = low + (high - low + 1) / 2;
    if (Fits(limits, mid))
      low = mid;
    else
      high = mid - 1;
  }
  return low;
}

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
    bound.probed = true;
    bound.deviceName = properties.properties.deviceName;
    bound.maxSide = LargestSwapchainSide(limits);
  }
  vkDestroyInstance(instance, nullptr);
  return bound;
}

}  // namespace xrrt
