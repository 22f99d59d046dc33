// XR_KHR_vulkan_enable2: the runtime makes the application's Vulkan instance
// and device, through the lookup function the application gives it, and names
// the physical device the headset is attached to.
#pragma once

#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

// What an instance remembers of the Vulkan objects made for it.
struct VulkanGraphics {
  bool requirementsQueried = false;  // xrCreateSession needs this first
  PFN_vkGetInstanceProcAddr getInstanceProcAddr = nullptr;
  VkInstance instance = VK_NULL_HANDLE;
  uint32_t instanceApiVersion = VK_API_VERSION_1_0;
  VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;  // the one the runtime named
};

}  // namespace simhmd::openxr
