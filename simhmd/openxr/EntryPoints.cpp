#include "simhmd/openxr/EntryPoints.h"

#include <array>

#include "simhmd/openxr/Actions.h"
#include "simhmd/openxr/FrameLoop.h"
#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/Session.h"
#include "simhmd/openxr/Spaces.h"
#include "simhmd/openxr/Swapchain.h"
#include "simhmd/openxr/VulkanEnable2.h"

namespace simhmd::openxr {
namespace {

// The only functions that may be looked up before an instance exists.
constexpr const char* kGlobalFunctions[] = {"xrEnumerateInstanceExtensionProperties", "xrEnumerateApiLayerProperties",
                                            "xrCreateInstance"};

bool IsGlobal(const char* name) {
  for (const char* global : kGlobalFunctions)
    if (std::strcmp(name, global) == 0) return true;
  return false;
}

const EntryPoint kSelf = XRRT_ENTRY(GetInstanceProcAddr);

const EntryPoint* Lookup(const char* name) {
  using Group = std::span<const EntryPoint> (*)();
  static constexpr Group kGroups[] = {InstanceEntryPoints, SystemEntryPoints,    VulkanEntryPoints,
                                      SessionEntryPoints,  SpaceEntryPoints,     SwapchainEntryPoints,
                                      FrameLoopEntryPoints, ActionEntryPoints};
  if (std::strcmp(name, kSelf.name) == 0) return &kSelf;
  for (Group group : kGroups)
    for (const EntryPoint& entry : group())
      if (std::strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

}  // namespace

XRAPI_ATTR XrResult XRAPI_CALL GetInstanceProcAddr(XrInstance handle, const char* name, PFN_xrVoidFunction* function) {
  if (!name || !function) return XR_ERROR_VALIDATION_FAILURE;
  *function = nullptr;
  Lock lock(RuntimeLock());
  Instance* instance = Find<Instance>(handle);
  if (!instance && (handle != XR_NULL_HANDLE || !IsGlobal(name))) return XR_ERROR_HANDLE_INVALID;
  const EntryPoint* entry = Lookup(name);
  if (!entry) return XR_ERROR_FUNCTION_UNSUPPORTED;
  // Extension functions exist only for instances that enabled the extension.
  if (entry->needsVulkanEnable2 && !(instance && instance->VulkanEnable2())) return XR_ERROR_FUNCTION_UNSUPPORTED;
  *function = entry->function;
  return XR_SUCCESS;
}

}  // namespace simhmd::openxr
