// XR_KHR_vulkan_enable2: the graphics requirements, and the Vulkan instance
// and device the runtime makes for the application. XR_KHR_vulkan_enable: the
// same requirements, the extensions the runtime needs (none) and the device
// it names, for an application that makes its Vulkan objects itself.
#include <vector>

#include "platform/Log.h"
#include "simhmd/openxr/Calls.h"
#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/Verify.h"

namespace simhmd::openxr {
namespace {

// The compositor reads images back with Vulkan 1.0 calls only, so any device
// from 1.0 on will do; newer than the loader here knows is not promised.
constexpr XrVersion kMinVulkan = XR_MAKE_VERSION(1, 0, 0);
constexpr XrVersion kMaxVulkan = XR_MAKE_VERSION(1, 3, 0);

// The instance and the device are asked for alike: the application's own
// lookup and create info, no flags (none are defined), and the headset's system.
template <typename Info>
XrResult CheckCreateInfo(Call& call, const Instance& instance, const Info* info, XrStructureType type) {
  XRRT_VERIFY(call.Struct(info, type, "createInfo"));
  XRRT_VERIFY(call.Pointer(reinterpret_cast<const void*>(info->pfnGetInstanceProcAddr), "pfnGetInstanceProcAddr"));
  XRRT_VERIFY(call.Pointer(info->vulkanCreateInfo, "vulkanCreateInfo"));
  if (info->createFlags != 0)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "createFlags 0x%llx, though none are defined",
                       static_cast<unsigned long long>(info->createFlags));
  return call.System(instance, info->systemId);
}

// A Vulkan create call the runtime made for the application failed.
XrResult VulkanFailed(Call& call, const char* function, VkResult result) {
  platform::Log("hmd", platform::LogLevel::Error, "%s for the application failed (VkResult %d)", function, int(result));
  return call.Refuse(XR_ERROR_RUNTIME_FAILURE, "%s failed (VkResult %d)", function, int(result));
}

// The first device `vulkanInstance` lists, which the headset hangs on; said
// once per device.
XrResult NameHeadsetDevice(Call& call, VulkanGraphics& graphics, VkPhysicalDevice* physicalDevice) {
  auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(
      graphics.getInstanceProcAddr(graphics.instance, "vkEnumeratePhysicalDevices"));
  uint32_t count = 0;
  if (!enumerate || enumerate(graphics.instance, &count, nullptr) != VK_SUCCESS || count == 0)
    return call.Refuse(XR_ERROR_RUNTIME_FAILURE, "the Vulkan instance lists no physical device");
  std::vector<VkPhysicalDevice> devices(count);
  if (enumerate(graphics.instance, &count, devices.data()) < 0 || count == 0)
    return call.Refuse(XR_ERROR_RUNTIME_FAILURE, "the Vulkan instance lists no physical device");
  // The simulated headset hangs on the first device the system lists.
  if (graphics.physicalDevice != devices[0]) {
    auto describe = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(
        graphics.getInstanceProcAddr(graphics.instance, "vkGetPhysicalDeviceProperties"));
    VkPhysicalDeviceProperties properties{};
    if (describe) describe(devices[0], &properties);
    platform::Log("hmd", platform::LogLevel::Note, "the headset is on %s",
                  describe ? properties.deviceName : "the first Vulkan device");
  }
  graphics.physicalDevice = devices[0];
  *physicalDevice = devices[0];
  return XR_SUCCESS;
}

XrResult Requirements(Call& call, XrInstance handle, XrSystemId system, XrGraphicsRequirementsVulkanKHR* requirements) {
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(call.System(*instance, system));
  XRRT_VERIFY(call.Struct(requirements, XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN_KHR, "graphicsRequirements"));
  requirements->minApiVersionSupported = kMinVulkan;
  requirements->maxApiVersionSupported = kMaxVulkan;
  instance->Vulkan().requirementsQueried = true;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetVulkanGraphicsRequirementsKHR(XrInstance handle, XrSystemId system,
                                                                XrGraphicsRequirementsVulkanKHR* requirements) {
  XRRT_CALL(call);
  return Requirements(call, handle, system, requirements);
}

// The compositor lives in the application's process and needs no Vulkan
// extensions of its own.
XrResult NoExtensions(Call& call, XrInstance handle, XrSystemId system, uint32_t capacity, uint32_t* count,
                      char* buffer) {
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(call.System(*instance, system));
  return call.String(capacity, count, buffer, "");
}

XRAPI_ATTR XrResult XRAPI_CALL GetVulkanInstanceExtensionsKHR(XrInstance handle, XrSystemId system, uint32_t capacity,
                                                              uint32_t* count, char* buffer) {
  XRRT_CALL(call);
  return NoExtensions(call, handle, system, capacity, count, buffer);
}

XRAPI_ATTR XrResult XRAPI_CALL GetVulkanDeviceExtensionsKHR(XrInstance handle, XrSystemId system, uint32_t capacity,
                                                            uint32_t* count, char* buffer) {
  XRRT_CALL(call);
  return NoExtensions(call, handle, system, capacity, count, buffer);
}

XRAPI_ATTR XrResult XRAPI_CALL GetVulkanGraphicsDeviceKHR(XrInstance handle, XrSystemId system,
                                                          VkInstance vulkanInstance, VkPhysicalDevice* physicalDevice) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(call.System(*instance, system));
  XRRT_VERIFY(call.Pointer(physicalDevice, "vkPhysicalDevice"));
  if (!vulkanInstance) return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "vkInstance is VK_NULL_HANDLE");
  // The application made the instance itself, through the system's loader,
  // which the compositor then reaches it through too; its version is not known.
  VulkanGraphics& graphics = instance->Vulkan();
  if (graphics.instance != vulkanInstance) {
    graphics.getInstanceProcAddr = &vkGetInstanceProcAddr;
    graphics.instance = vulkanInstance;
    graphics.instanceApiVersion = VK_API_VERSION_1_0;
    graphics.physicalDevice = VK_NULL_HANDLE;
  }
  return NameHeadsetDevice(call, graphics, physicalDevice);
}

XRAPI_ATTR XrResult XRAPI_CALL GetVulkanGraphicsRequirements2KHR(XrInstance handle, XrSystemId system,
                                                                 XrGraphicsRequirementsVulkan2KHR* requirements) {
  XRRT_CALL(call);
  return Requirements(call, handle, system, requirements);
}

XRAPI_ATTR XrResult XRAPI_CALL CreateVulkanInstanceKHR(XrInstance handle, const XrVulkanInstanceCreateInfoKHR* info,
                                                       VkInstance* vulkanInstance, VkResult* vulkanResult) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(CheckCreateInfo(call, *instance, info, XR_TYPE_VULKAN_INSTANCE_CREATE_INFO_KHR));
  XRRT_VERIFY(call.Pointer(vulkanInstance, "vulkanInstance"));
  XRRT_VERIFY(call.Pointer(vulkanResult, "vulkanResult"));
  auto create =
      reinterpret_cast<PFN_vkCreateInstance>(info->pfnGetInstanceProcAddr(VK_NULL_HANDLE, "vkCreateInstance"));
  if (!create) return call.Refuse(XR_ERROR_RUNTIME_FAILURE, "the application's lookup has no vkCreateInstance");
  // The compositor lives in the application's process and needs no instance
  // extensions of its own: the application's request goes through unchanged.
  *vulkanResult = create(info->vulkanCreateInfo, info->vulkanAllocator, vulkanInstance);
  if (*vulkanResult != VK_SUCCESS) return VulkanFailed(call, "vkCreateInstance", *vulkanResult);
  VulkanGraphics& graphics = instance->Vulkan();
  graphics.getInstanceProcAddr = info->pfnGetInstanceProcAddr;
  graphics.instance = *vulkanInstance;
  const VkApplicationInfo* app = info->vulkanCreateInfo->pApplicationInfo;
  graphics.instanceApiVersion = app && app->apiVersion ? app->apiVersion : VK_API_VERSION_1_0;
  graphics.physicalDevice = VK_NULL_HANDLE;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetVulkanGraphicsDevice2KHR(XrInstance handle,
                                                           const XrVulkanGraphicsDeviceGetInfoKHR* info,
                                                           VkPhysicalDevice* physicalDevice) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_VULKAN_GRAPHICS_DEVICE_GET_INFO_KHR, "getInfo"));
  XRRT_VERIFY(call.Pointer(physicalDevice, "vulkanPhysicalDevice"));
  XRRT_VERIFY(call.System(*instance, info->systemId));
  VulkanGraphics& graphics = instance->Vulkan();
  // Only an instance the runtime made has the lookup function the compositor needs.
  if (!info->vulkanInstance || info->vulkanInstance != graphics.instance)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "vulkanInstance is not the one xrCreateVulkanInstanceKHR made");
  return NameHeadsetDevice(call, graphics, physicalDevice);
}

XRAPI_ATTR XrResult XRAPI_CALL CreateVulkanDeviceKHR(XrInstance handle, const XrVulkanDeviceCreateInfoKHR* info,
                                                     VkDevice* device, VkResult* vulkanResult) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(CheckCreateInfo(call, *instance, info, XR_TYPE_VULKAN_DEVICE_CREATE_INFO_KHR));
  XRRT_VERIFY(call.Pointer(device, "vulkanDevice"));
  XRRT_VERIFY(call.Pointer(vulkanResult, "vulkanResult"));
  VulkanGraphics& graphics = instance->Vulkan();
  if (!info->vulkanPhysicalDevice || info->vulkanPhysicalDevice != graphics.physicalDevice)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE,
                       "vulkanPhysicalDevice is not the one xrGetVulkanGraphicsDevice2KHR named");
  auto create = reinterpret_cast<PFN_vkCreateDevice>(info->pfnGetInstanceProcAddr(graphics.instance, "vkCreateDevice"));
  if (!create) return call.Refuse(XR_ERROR_RUNTIME_FAILURE, "the application's lookup has no vkCreateDevice");
  *vulkanResult = create(info->vulkanPhysicalDevice, info->vulkanCreateInfo, info->vulkanAllocator, device);
  if (*vulkanResult != VK_SUCCESS) return VulkanFailed(call, "vkCreateDevice", *vulkanResult);
  return XR_SUCCESS;
}

const EntryPoint kEntryPoints[] = {
    XRRT_VULKAN1_ENTRY(GetVulkanGraphicsRequirementsKHR), XRRT_VULKAN1_ENTRY(GetVulkanInstanceExtensionsKHR),
    XRRT_VULKAN1_ENTRY(GetVulkanDeviceExtensionsKHR),     XRRT_VULKAN1_ENTRY(GetVulkanGraphicsDeviceKHR),
    XRRT_VULKAN_ENTRY(GetVulkanGraphicsRequirements2KHR), XRRT_VULKAN_ENTRY(CreateVulkanInstanceKHR),
    XRRT_VULKAN_ENTRY(GetVulkanGraphicsDevice2KHR),       XRRT_VULKAN_ENTRY(CreateVulkanDeviceKHR),
};

}  // namespace

std::span<const EntryPoint> VulkanCalls() { return kEntryPoints; }

}  // namespace simhmd::openxr
