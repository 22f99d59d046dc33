#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

std::recursive_mutex& RuntimeLock() {
  static std::recursive_mutex lock;
  return lock;
}

XrResult FillString(uint32_t capacity, uint32_t* count, char* out, const std::string& text) {
  if (!count) return XR_ERROR_VALIDATION_FAILURE;
  *count = static_cast<uint32_t>(text.size() + 1);
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < text.size() + 1) return XR_ERROR_SIZE_INSUFFICIENT;
  if (!out) return XR_ERROR_VALIDATION_FAILURE;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return XR_SUCCESS;
}

}  // namespace simhmd::openxr
