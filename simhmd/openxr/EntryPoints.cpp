#include "simhmd/openxr/EntryPoints.h"

#include <cstring>

#include "simhmd/openxr/Calls.h"
#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/Verify.h"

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
  static constexpr Group kGroups[] = {InstanceCalls, SystemCalls,    VulkanCalls, SessionCalls,
                                      SpaceCalls,    SwapchainCalls, FrameCalls,  ActionCalls};
  if (std::strcmp(name, kSelf.name) == 0) return &kSelf;
  for (Group group : kGroups)
    for (const EntryPoint& entry : group())
      if (std::strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

}  // namespace

XRAPI_ATTR XrResult XRAPI_CALL GetInstanceProcAddr(XrInstance handle, const char* name, PFN_xrVoidFunction* function) {
  XRRT_CALL(call);
  XRRT_VERIFY(call.Pointer(name, "name"));
  XRRT_VERIFY(call.Pointer(function, "function"));
  *function = nullptr;
  Instance* instance = nullptr;
  if (handle != XR_NULL_HANDLE || !IsGlobal(name)) XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  const EntryPoint* entry = Lookup(name);
  // Extension functions exist only for instances that enabled the extension.
  // Neither case is logged as a refusal: the loader asks for every function
  // it knows, whether the application will call it or not.
  if (!entry) return XR_ERROR_FUNCTION_UNSUPPORTED;
  const bool enabled =
      entry->needs == NeededExtension::None ||
      (instance && entry->needs == NeededExtension::VulkanEnable && instance->Extensions().vulkanEnable) ||
      (instance && entry->needs == NeededExtension::VulkanEnable2 && instance->VulkanEnable2());
  if (!enabled) return XR_ERROR_FUNCTION_UNSUPPORTED;
  *function = entry->function;
  return XR_SUCCESS;
}

}  // namespace simhmd::openxr
