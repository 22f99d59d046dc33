/*
 * Lets the OpenXR runtime create the Vulkan instance and device through function pointers that
 * Load looks up by name. Load comes first, because it also keeps the instance and system that the
 * later calls pass back to the runtime. After that the GPU layer gets its instance, then the
 * physical device for that instance, then the device. A pointer that was not found stays null, and
 * the method that needs it returns a failure instead of calling it. Runtime failures are logged
 * here by name, while Vulkan results go back to the caller unchanged.
 */
#include "headset/openxr/XrVulkanCreator.h"

#include <openxr/openxr_reflection.h>

#include <cstdio>

#include "platform/Log.h"

namespace headset {

namespace {

// The lookup returns a generic function pointer, which is cast to the type of the member it fills.
// On failure the member is set to null, which the methods below test.
template <typename Function>
bool Fetch(XrInstance instance, const char* name, Function* function) {
  PFN_xrVoidFunction found = nullptr;
  const XrResult result = xrGetInstanceProcAddr(instance, name, &found);
  *function = XR_SUCCEEDED(result) ? reinterpret_cast<Function>(found) : nullptr;
  // A lookup that succeeds but gives a null pointer also counts as missing.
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
  // Two results come back: the runtime's own and Vulkan's. The second is read only when the first
  // is a success, so a call that succeeds with VK_ERROR_DEVICE_LOST returns that code without a
  // message from here.
  VkResult vulkanResult = VK_SUCCESS;
  const XrResult result = create(instance, &info, object, &vulkanResult);
  if (XR_FAILED(result)) return Reported(instance, call, result);
  return vulkanResult;
}

}  // namespace

// The returned pointer may be into `buffer` or to a string literal, so use it only while the
// buffer lives and don't assume the buffer was filled.
const char* XrResultName(XrInstance instance, XrResult result, char (&buffer)[XR_MAX_RESULT_STRING_SIZE]) {
  if (instance != XR_NULL_HANDLE && XR_SUCCEEDED(xrResultToString(instance, result, buffer))) return buffer;
    // Without an instance (no runtime yet) the headers' own names serve.
#define VELL_XR_RESULT_NAME(name, value) \
  case name:                             \
    return #name;
  switch (result) { XR_LIST_ENUM_XrResult(VELL_XR_RESULT_NAME) default : break; }
#undef VELL_XR_RESULT_NAME
  // For a value the headers don't list either, the number itself is shown, such as "XrResult
  // -9999".
  std::snprintf(buffer, sizeof buffer, "XrResult %d", static_cast<int>(result));
  return buffer;
}

void SayXrFailure(XrInstance instance, const char* call, XrResult result) {
  char text[XR_MAX_RESULT_STRING_SIZE];
  platform::Log("openxr", platform::LogLevel::Error, "%s failed: %s", call, XrResultName(instance, result, text));
}

bool XrVulkanCreator::Load(XrInstance xrInstance, XrSystemId xrSystem) {
  instance_ = xrInstance;
  system_ = xrSystem;
  // Each is fetched even after a failure so that every missing one is named.
  bool all = Fetch(instance_, "xrGetVulkanGraphicsRequirements2KHR", &getRequirements_);
  // Fetch stands left of &&: with `all` first, one failure would skip the remaining lookups.
  all = Fetch(instance_, "xrCreateVulkanInstanceKHR", &createInstance_) && all;
  all = Fetch(instance_, "xrGetVulkanGraphicsDevice2KHR", &getDevice_) && all;
  all = Fetch(instance_, "xrCreateVulkanDeviceKHR", &createDevice_) && all;
  return all;
}

XrResult XrVulkanCreator::GraphicsRequirements(XrGraphicsRequirementsVulkan2KHR* requirements) const {
  // Reached with a null pointer when Load has not run or did not find this function.
  if (!getRequirements_) return XR_ERROR_FUNCTION_UNSUPPORTED;
  return getRequirements_(instance_, system_, requirements);
}

VkResult XrVulkanCreator::CreateInstance(const VkInstanceCreateInfo& info, VkInstance* vulkanInstance) {
  if (!createInstance_) return VK_ERROR_INITIALIZATION_FAILED;
  XrVulkanInstanceCreateInfoKHR create{XR_TYPE_VULKAN_INSTANCE_CREATE_INFO_KHR};
  create.systemId = system_;
  create.pfnGetInstanceProcAddr = vkGetInstanceProcAddr;
  // Only a pointer to the caller's description is stored, so `info` must stay valid until the
  // runtime's call returns.
  create.vulkanCreateInfo = &info;
  return CreateThroughRuntime(instance_, "xrCreateVulkanInstanceKHR", createInstance_, create, vulkanInstance);
}

// The result is a bare handle, so null stands for both a missing function and a runtime failure;
// only the log tells the reason.
VkPhysicalDevice XrVulkanCreator::PhysicalDevice(VkInstance vulkanInstance) {
  if (!getDevice_) return VK_NULL_HANDLE;
  XrVulkanGraphicsDeviceGetInfoKHR get{XR_TYPE_VULKAN_GRAPHICS_DEVICE_GET_INFO_KHR};
  get.systemId = system_;
  get.vulkanInstance = vulkanInstance;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  const XrResult result = getDevice_(instance_, &get, &physical);
  if (XR_FAILED(result)) {
    Reported(instance_, "xrGetVulkanGraphicsDevice2KHR", result);
    return VK_NULL_HANDLE;
  }
  return physical;
}

VkResult XrVulkanCreator::CreateDevice(VkPhysicalDevice physical, const VkDeviceCreateInfo& info, VkDevice* device) {
  if (!createDevice_) return VK_ERROR_INITIALIZATION_FAILED;
  XrVulkanDeviceCreateInfoKHR create{XR_TYPE_VULKAN_DEVICE_CREATE_INFO_KHR};
  create.systemId = system_;
  // The runtime resolves its Vulkan functions through the same entry point this program uses.
  create.pfnGetInstanceProcAddr = vkGetInstanceProcAddr;
  create.vulkanPhysicalDevice = physical;
  create.vulkanCreateInfo = &info;
  return CreateThroughRuntime(instance_, "xrCreateVulkanDeviceKHR", createDevice_, create, device);
}

}  // namespace headset
