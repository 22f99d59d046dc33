/*
 * Serves the four calls by which an application gets a Vulkan instance and device made by the
 * runtime. Each call takes the runtime lock, finds the Instance and checks its arguments. The
 * calls are linked by that Instance's VulkanGraphics record, which also forces their order:
 * CreateVulkanInstanceKHR fills in the lookup function and the instance,
 * GetVulkanGraphicsDevice2KHR accepts only that instance and notes a physical device, and
 * CreateVulkanDeviceKHR accepts only that physical device. The functions are private to this file
 * and leave it through the table that VulkanEntryPoints returns.
 */
#include "simhmd/openxr/VulkanEnable2.h"

#include <cstdio>
#include <vector>

#include "simhmd/openxr/Instance.h"

namespace simhmd::openxr {
namespace {

// The compositor reads images back with Vulkan 1.0 calls only, so any device
// from 1.0 on will do; newer than the loader here knows is not promised.
constexpr XrVersion kMinVulkan = XR_MAKE_VERSION(1, 0, 0);
constexpr XrVersion kMaxVulkan = XR_MAKE_VERSION(1, 3, 0);

// The instance and the device are asked for alike: the application's own
// lookup and create info, and no flags (none are defined).
template <typename Info>
bool IsCreateInfo(const Info* info, XrStructureType type) {
  return HasType(info, type) && info->pfnGetInstanceProcAddr && info->vulkanCreateInfo && info->createFlags == 0;
}

// A Vulkan create call the runtime made for the application failed.
XrResult VulkanFailed(const char* call, VkResult result) {
  std::fprintf(stderr, "hmd: %s for the application failed (VkResult %d)\n", call, int(result));
  return XR_ERROR_RUNTIME_FAILURE;
}

XRAPI_ATTR XrResult XRAPI_CALL GetVulkanGraphicsRequirements2KHR(XrInstance handle, XrSystemId system,
                                                                XrGraphicsRequirementsVulkan2KHR* requirements) {
  Lock lock(RuntimeLock());
  Instance* instance = Find<Instance>(handle);
  if (!instance) return XR_ERROR_HANDLE_INVALID;
  if (XrResult r = instance->CheckSystem(system); r != XR_SUCCESS) return r;
  // The caller must set the structure type beforehand. The flag below is raised only after this
  // test, so a rejected call does not count as the query.
  if (!HasType(requirements, XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN2_KHR)) return XR_ERROR_VALIDATION_FAILURE;
  requirements->minApiVersionSupported = kMinVulkan;
  requirements->maxApiVersionSupported = kMaxVulkan;
  instance->Vulkan().requirementsQueried = true;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateVulkanInstanceKHR(XrInstance handle, const XrVulkanInstanceCreateInfoKHR* info,
                                                      VkInstance* vulkanInstance, VkResult* vulkanResult) {
  Lock lock(RuntimeLock());
  Instance* instance = Find<Instance>(handle);
  if (!instance) return XR_ERROR_HANDLE_INVALID;
  if (!IsCreateInfo(info, XR_TYPE_VULKAN_INSTANCE_CREATE_INFO_KHR) || !vulkanInstance || !vulkanResult)
    return XR_ERROR_VALIDATION_FAILURE;
  if (XrResult r = instance->CheckSystem(info->systemId); r != XR_SUCCESS) return r;
  // vkCreateInstance is looked up with a null instance because it is a global command: no instance
  // exists yet.
  auto create = reinterpret_cast<PFN_vkCreateInstance>(info->pfnGetInstanceProcAddr(VK_NULL_HANDLE, "vkCreateInstance"));
  if (!create) return XR_ERROR_RUNTIME_FAILURE;
  // The compositor lives in the application's process and needs no instance
  // extensions of its own: the application's request goes through unchanged.
  *vulkanResult = create(info->vulkanCreateInfo, info->vulkanAllocator, vulkanInstance);
  if (*vulkanResult != VK_SUCCESS) return VulkanFailed("vkCreateInstance", *vulkanResult);
  // The record changes only after success, so a failed create leaves the previous instance and
  // physical device in it.
  VulkanGraphics& graphics = instance->Vulkan();
  graphics.getInstanceProcAddr = info->pfnGetInstanceProcAddr;
  graphics.instance = *vulkanInstance;
  const VkApplicationInfo* app = info->vulkanCreateInfo->pApplicationInfo;
  // A missing VkApplicationInfo and an apiVersion of 0 both mean Vulkan 1.0; VK_API_VERSION_1_2,
  // say, is kept as given.
  graphics.instanceApiVersion = app && app->apiVersion ? app->apiVersion : VK_API_VERSION_1_0;
  // A physical device handle belongs to the instance it was enumerated from, so the old one is
  // dropped. CreateVulkanDeviceKHR then refuses until GetVulkanGraphicsDevice2KHR has run on the
  // new instance.
  graphics.physicalDevice = VK_NULL_HANDLE;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetVulkanGraphicsDevice2KHR(XrInstance handle, const XrVulkanGraphicsDeviceGetInfoKHR* info,
                                                          VkPhysicalDevice* physicalDevice) {
  Lock lock(RuntimeLock());
  Instance* instance = Find<Instance>(handle);
  if (!instance) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_VULKAN_GRAPHICS_DEVICE_GET_INFO_KHR) || !physicalDevice) return XR_ERROR_VALIDATION_FAILURE;
  if (XrResult r = instance->CheckSystem(info->systemId); r != XR_SUCCESS) return r;
  VulkanGraphics& graphics = instance->Vulkan();
  // Only an instance the runtime made has the lookup function the compositor needs.
  if (!info->vulkanInstance || info->vulkanInstance != graphics.instance) return XR_ERROR_VALIDATION_FAILURE;
  auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(
      graphics.getInstanceProcAddr(graphics.instance, "vkEnumeratePhysicalDevices"));
  // The first pass asks only for the number of devices, the second fills an array of that size.
  uint32_t count = 0;
  if (!enumerate || enumerate(graphics.instance, &count, nullptr) != VK_SUCCESS || count == 0)
    return XR_ERROR_RUNTIME_FAILURE;
  std::vector<VkPhysicalDevice> devices(count);
  // Errors are negative and VK_INCOMPLETE is positive, so a list that grew between the passes is
  // still accepted: only its first entry is used. count is tested again because the second pass
  // overwrites it with the number written.
  if (enumerate(graphics.instance, &count, devices.data()) < 0 || count == 0) return XR_ERROR_RUNTIME_FAILURE;
  // The simulated headset hangs on the first device the system lists.
  if (graphics.physicalDevice != devices[0]) {
    // Reached only when the choice differs from the recorded one, so repeated queries do not
    // repeat the message. The name serves the log alone; without this function the call still
    // succeeds.
    auto describe = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(
        graphics.getInstanceProcAddr(graphics.instance, "vkGetPhysicalDeviceProperties"));
    VkPhysicalDeviceProperties properties{};
    if (describe) describe(devices[0], &properties);
    std::fprintf(stderr, "hmd: the headset is on %s\n", describe ? properties.deviceName : "the first Vulkan device");
  }
  graphics.physicalDevice = devices[0];
  *physicalDevice = devices[0];
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateVulkanDeviceKHR(XrInstance handle, const XrVulkanDeviceCreateInfoKHR* info,
                                                    VkDevice* device, VkResult* vulkanResult) {
  Lock lock(RuntimeLock());
  Instance* instance = Find<Instance>(handle);
  if (!instance) return XR_ERROR_HANDLE_INVALID;
  if (!IsCreateInfo(info, XR_TYPE_VULKAN_DEVICE_CREATE_INFO_KHR) || !device || !vulkanResult)
    return XR_ERROR_VALIDATION_FAILURE;
  if (XrResult r = instance->CheckSystem(info->systemId); r != XR_SUCCESS) return r;
  VulkanGraphics& graphics = instance->Vulkan();
  // graphics.physicalDevice is null until a device has been named, so without the null test two
  // nulls would compare equal and pass.
  if (!info->vulkanPhysicalDevice || info->vulkanPhysicalDevice != graphics.physicalDevice)
    return XR_ERROR_VALIDATION_FAILURE;
  auto create = reinterpret_cast<PFN_vkCreateDevice>(info->pfnGetInstanceProcAddr(graphics.instance, "vkCreateDevice"));
  if (!create) return XR_ERROR_RUNTIME_FAILURE;
  *vulkanResult = create(info->vulkanPhysicalDevice, info->vulkanCreateInfo, info->vulkanAllocator, device);
  if (*vulkanResult != VK_SUCCESS) return VulkanFailed("vkCreateDevice", *vulkanResult);
  return XR_SUCCESS;
}

// The macro builds the exported name from the identifier: CreateVulkanDeviceKHR becomes
// "xrCreateVulkanDeviceKHR", so renaming a function renames its entry.
const EntryPoint kEntryPoints[] = {
    XRRT_VULKAN_ENTRY(GetVulkanGraphicsRequirements2KHR),
    XRRT_VULKAN_ENTRY(CreateVulkanInstanceKHR),
    XRRT_VULKAN_ENTRY(GetVulkanGraphicsDevice2KHR),
    XRRT_VULKAN_ENTRY(CreateVulkanDeviceKHR),
};

}  // namespace

std::span<const EntryPoint> VulkanEntryPoints() { return kEntryPoints; }

}  // namespace simhmd::openxr
