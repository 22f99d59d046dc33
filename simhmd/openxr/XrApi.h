// What every part of the OpenXR runtime shares: the API headers with the
// Vulkan binding switched on, the one lock the runtime's calls run under, and
// the small checks almost every call makes (structure types, the two-call
// idiom for arrays and strings).
#pragma once

#include <vulkan/vulkan.h>
#define XR_USE_GRAPHICS_API_VULKAN
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace simhmd::openxr {

// The application may call in from several threads; every call holds this.
// Recursive because destroying a parent destroys its children through the same
// calls the application uses.
std::recursive_mutex& RuntimeLock();
using Lock = std::unique_lock<std::recursive_mutex>;

template <typename T>
bool HasType(const T* s, XrStructureType type) {
  return s && s->type == type;
}

// The two-call idiom: a zero capacity asks for the count only.
template <typename T>
XrResult FillArray(uint32_t capacity, uint32_t* count, T* out, std::span<const T> items) {
  if (!count) return XR_ERROR_VALIDATION_FAILURE;
  *count = static_cast<uint32_t>(items.size());
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < items.size()) return XR_ERROR_SIZE_INSUFFICIENT;
  if (!out) return XR_ERROR_VALIDATION_FAILURE;
  for (size_t i = 0; i < items.size(); ++i) out[i] = items[i];
  return XR_SUCCESS;
}

XrResult FillString(uint32_t capacity, uint32_t* count, char* out, const std::string& text);

// Output arrays of typed structures: every element the application hands in
// must carry the expected type.
template <typename T>
bool AllHaveType(const T* items, uint32_t n, XrStructureType type) {
  for (uint32_t i = 0; i < n; ++i)
    if (items[i].type != type) return false;
  return true;
}

// One function the runtime hands out through xrGetInstanceProcAddr.
struct EntryPoint {
  const char* name;
  PFN_xrVoidFunction function;
  bool needsVulkanEnable2;   // only for instances that enabled the extension
};

#define XRRT_ENTRY(fn) ::simhmd::openxr::EntryPoint{"xr" #fn, reinterpret_cast<PFN_xrVoidFunction>(&fn), false}
#define XRRT_VULKAN_ENTRY(fn) ::simhmd::openxr::EntryPoint{"xr" #fn, reinterpret_cast<PFN_xrVoidFunction>(&fn), true}

}  // namespace simhmd::openxr
