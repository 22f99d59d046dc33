// XR_KHR_vulkan_enable2 as the GPU layer's Vulkan creator: the runtime makes
// our Vulkan instance and device (adding what its compositor needs) and names
// the physical device the headset is driven by. Every function of the
// extension is fetched through xrGetInstanceProcAddr, here and only here.
#pragma once

#include "headset/openxr/XrHeaders.h"
#include "gpu/VulkanInterop.h"

namespace headset {

class XrVulkanCreator final : public gpu::VulkanCreator {
 public:
  // Fetches the extension's functions; false (with a message) when the
  // runtime lacks one.
  bool Load(XrInstance instance, XrSystemId system);
  // The Vulkan versions the runtime works with; asked before any session, as
  // the extension requires.
  XrResult GraphicsRequirements(XrGraphicsRequirementsVulkan2KHR* requirements) const;

  VkResult CreateInstance(const VkInstanceCreateInfo& info, VkInstance* instance) override;
  VkPhysicalDevice PhysicalDevice(VkInstance instance) override;
  VkResult CreateDevice(VkPhysicalDevice physical, const VkDeviceCreateInfo& info, VkDevice* device) override;

 private:
  XrInstance instance_ = XR_NULL_HANDLE;
  XrSystemId system_ = XR_NULL_SYSTEM_ID;
  PFN_xrGetVulkanGraphicsRequirements2KHR getRequirements_ = nullptr;
  PFN_xrCreateVulkanInstanceKHR createInstance_ = nullptr;
  PFN_xrGetVulkanGraphicsDevice2KHR getDevice_ = nullptr;
  PFN_xrCreateVulkanDeviceKHR createDevice_ = nullptr;
};

// "XR_ERROR_..." for a result, through the runtime when there is an instance.
const char* XrResultName(XrInstance instance, XrResult result, char (&buffer)[XR_MAX_RESULT_STRING_SIZE]);

// "openxr: CALL failed: XR_ERROR_..." through the logger.
void SayXrFailure(XrInstance instance, const char* call, XrResult result);

}  // namespace headset
