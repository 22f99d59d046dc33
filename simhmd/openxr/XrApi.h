// What every part of the OpenXR runtime shares: the API headers with the
// Vulkan binding switched on, the one lock the runtime's calls run under, and
// the table entry of one function it hands out. The checks the calls make
// are in Verify.h.
#pragma once

#include <vulkan/vulkan.h>
#define XR_USE_GRAPHICS_API_VULKAN
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>

namespace simhmd::openxr {

// The application may call in from several threads; every call holds this.
// Recursive because destroying a parent destroys its children through the same
// calls the application uses.
std::recursive_mutex& RuntimeLock();
using Lock = std::unique_lock<std::recursive_mutex>;

// The extension an instance must have enabled for a function to exist.
enum class NeededExtension { None, VulkanEnable, VulkanEnable2 };

// One function the runtime hands out through xrGetInstanceProcAddr.
struct EntryPoint {
  const char* name;
  PFN_xrVoidFunction function;
  NeededExtension needs;
};

#define XRRT_ENTRY(fn)                                                                           \
  ::simhmd::openxr::EntryPoint {                                                                 \
    "xr" #fn, reinterpret_cast<PFN_xrVoidFunction>(&fn), ::simhmd::openxr::NeededExtension::None \
  }
#define XRRT_VULKAN_ENTRY(fn)                                                                             \
  ::simhmd::openxr::EntryPoint {                                                                          \
    "xr" #fn, reinterpret_cast<PFN_xrVoidFunction>(&fn), ::simhmd::openxr::NeededExtension::VulkanEnable2 \
  }
#define XRRT_VULKAN1_ENTRY(fn)                                                                           \
  ::simhmd::openxr::EntryPoint {                                                                         \
    "xr" #fn, reinterpret_cast<PFN_xrVoidFunction>(&fn), ::simhmd::openxr::NeededExtension::VulkanEnable \
  }

}  // namespace simhmd::openxr
