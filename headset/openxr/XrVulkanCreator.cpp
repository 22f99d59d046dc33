#include "headset/openxr/XrVulkanCreator.h"

#include <cstdio>

#include "platform/Log.h"

namespace {

template <typename Function>
bool Fetch(XrInstance instance, const char* name, Function* function) {
  PFN_xrVoidFunction found = nullptr;
  const XrResult result = xrGetInstanceProcAddr(instance, name, &found);
  *function = XR_SUCCEEDED(result) ? reinterpret_cast<Function>(found) : nullptr;
  if (!*function) {
    char text[XR_MAX_RESULT_STRING_SIZE];
    platform::Log("openxr", platform::LogLevel::Error, "the runtime has no %s (%s)", name,
                  XrResultName(instance, result, text));
  }
  return *function != nullptr;
}

// A failed call of the runtime's own as a Vulkan result, after saying so.
VkResult Reported(XrInstance instance, const char* call, XrResult result) {
  SayXrFailure(instance, call, result);
  return VK_ERROR_INITIALIZATION_FAILED;
}

// The runtime makes the Vulkan object: its own failure is reported, Vulkan's
// result is passed on as it is.
template <typename Create, typename Info, typename Object>
VkResult CreateThroughRuntime(XrInstance instance, const char* call, Create create, const Info& info, Object* object) {
  VkResult vulkanResult = VK_SUCCESS;
  const XrResult result = create(instance, &info, object, &vulkanResult);
  if (XR_FAILED(result)) return Reported(instance, call, result);
  return vulkanResult;
}

}  // namespace

const char* XrResultName(XrInstance instance, XrResult result, char (&buffer)[XR_MAX_RESULT_STRING_SIZE]) {
  if (instance == XR_NULL_HANDLE || XR_FAILED(xrResultToString(instance, result, buffer)))
    std::snprintf(buffer, sizeof buffer, "XrResult %d", static_cast<int>(result));
  return buffer;
}

void SayXrFailure(XrInstance instance, const char* call, XrResult result) {
  char text[XR_MAX_RESULT_STRING_SIZE];
  platform::Log("openxr", platform::LogLevel::Error, "%s failed: %s", call, XrResultName(instance, result, text));
}

bool XrVulkanCreator::Load(XrInstance xrInstance, XrSystemId xrSystem) {
  instance = xrInstance;
  system = xrSystem;
  // Each is fetched even after a failure so that every missing one is named.
  bool all = Fetch(instance, "xrGetVulkanGraphicsRequirements2KHR", &getRequirements);
  all = Fetch(instance, "xrCreateVulkanInstanceKHR", &createInstance) && all;
  all = Fetch(instance, "xrGetVulkanGraphicsDevice2KHR", &getDevice) && all;
  all = Fetch(instance, "xrCreateVulkanDeviceKHR", &createDevice) && all;
  return all;
}

XrResult XrVulkanCreator::GraphicsRequirements(XrGraphicsRequirementsVulkan2KHR* requirements) const {
  if (!getRequirements) return XR_ERROR_FUNCTION_UNSUPPORTED;
  return getRequirements(instance, system, requirements);
}

VkResult XrVulkanCreator::CreateInstance(const VkInstanceCreateInfo& info, VkInstance* vulkanInstance) {
  if (!createInstance) return VK_ERROR_INITIALIZATION_FAILED;
  XrVulkanInstanceCreateInfoKHR create{XR_TYPE_VULKAN_INSTANCE_CREATE_INFO_KHR};
  create.systemId = system;
  create.pfnGetInstanceProcAddr = vkGetInstanceProcAddr;
  create.vulkanCreateInfo = &info;
  return CreateThroughRuntime(instance, "xrCreateVulkanInstanceKHR", createInstance, create, vulkanInstance);
}

VkPhysicalDevice XrVulkanCreator::PhysicalDevice(VkInstance vulkanInstance) {
  if (!getDevice) return VK_NULL_HANDLE;
  XrVulkanGraphicsDeviceGetInfoKHR get{XR_TYPE_VULKAN_GRAPHICS_DEVICE_GET_INFO_KHR};
  get.systemId = system;
  get.vulkanInstance = vulkanInstance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  const XrResult result = getDevice(instance, &get, &physical);
  if (XR_FAILED(result)) {
    Reported(instance, "xrGetVulkanGraphicsDevice2KHR", result);
    return VK_NULL_HANDLE;
  }
  return physical;
}

VkResult XrVulkanCreator::CreateDevice(VkPhysicalDevice physical, const VkDeviceCreateInfo& info, VkDevice* device) {
  if (!createDevice) return VK_ERROR_INITIALIZATION_FAILED;
  XrVulkanDeviceCreateInfoKHR create{XR_TYPE_VULKAN_DEVICE_CREATE_INFO_KHR};
  create.systemId = system;
  create.pfnGetInstanceProcAddr = vkGetInstanceProcAddr;
  create.vulkanPhysicalDevice = physical;
  create.vulkanCreateInfo = &info;
  return CreateThroughRuntime(instance, "xrCreateVulkanDeviceKHR", createDevice, create, device);
}
