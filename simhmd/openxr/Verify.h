// Verify, then act. Every entry point starts with a Call: it names the
// function, holds the runtime's lock for the whole call, and is the one way
// a call is refused, so that every refusal can say why. With VELL_HMD_LOG=1
// each refusal is one detail line of the "hmd" log:
//   xrCreateSwapchain: XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED: format 0x61 is not one of 0x2b 0x32 0x25 0x2c ...
// The checks every entry point shares (handles, structure types, pointers,
// poses, times, the two-call idiom) live here and nowhere else.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <span>
#include <string>

#include "simhmd/openxr/Handles.h"
#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

class Action;
class Instance;

// The names the headers give results and structure types, or null.
const char* ResultName(XrResult value);
const char* StructureTypeName(XrStructureType value);
const char* SessionStateName(XrSessionState value);

class Call {
 public:
  // `function` without its "xr" prefix, as __func__ gives it (see XRRT_CALL).
  explicit Call(const char* function) : function_(function), lock_(RuntimeLock()) {}

  // The runtime's lock, for the calls that wait or sleep with it released.
  Lock& Held() { return lock_; }

  // Refuses the call with `result`, and says why (printf-style).
  XrResult Refuse(XrResult result, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;
  // `result` as it stands; a failure is logged with the reason given.
  XrResult Pass(XrResult result, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;

  // The live object behind `handle`; `what` names the parameter.
  template <typename T, typename H>
  XrResult Find(H handle, T** out, const char* what) {
    const uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(handle));
    *out = simhmd::openxr::Find<T>(handle);
    if (*out) return XR_SUCCESS;
    if (id == 0) return Refuse(XR_ERROR_HANDLE_INVALID, "%s is XR_NULL_HANDLE", what);
    return Refuse(XR_ERROR_HANDLE_INVALID, "%s 0x%llx is no live %s", what, static_cast<unsigned long long>(id),
                  T::kTypeName);
  }
  // The same, for objects that must belong to `owner` (a layer's swapchain
  // of this session, an action of this instance).
  template <typename T, typename H, typename O>
  XrResult FindOwned(H handle, const O* owner, T** out, const char* what) {
    if (XrResult r = Find(handle, out, what); r != XR_SUCCESS) return r;
    if ((*out)->Owner() == owner) return XR_SUCCESS;
    return Refuse(XR_ERROR_HANDLE_INVALID, "%s 0x%llx belongs to another %s", what,
                  static_cast<unsigned long long>((*out)->Id()), O::kTypeName);
  }

  // A structure the application hands in, or one it hands in to be filled.
  template <typename S>
  XrResult Struct(const S* s, XrStructureType type, const char* what) {
    if (!s) return Refuse(XR_ERROR_VALIDATION_FAILURE, "%s is null", what);
    return Type(s->type, type, what);
  }
  // The same where null is allowed.
  template <typename S>
  XrResult OptionalStruct(const S* s, XrStructureType type, const char* what) {
    return s ? Type(s->type, type, what) : XR_SUCCESS;
  }
  XrResult Pointer(const void* p, const char* what) {
    return p ? XR_SUCCESS : Refuse(XR_ERROR_VALIDATION_FAILURE, "%s is null", what);
  }
  XrResult Type(XrStructureType given, XrStructureType expected, const char* what);
  // A terminated string in a fixed-size field.
  XrResult Terminated(const char* text, size_t size, const char* what);

  // `system` is the headset the instance found.
  XrResult System(const Instance& instance, XrSystemId system);

  // A subaction path for `action`: XR_NULL_PATH, or one the action was made with.
  XrResult SubactionPath(const Instance& instance, const Action& action, XrPath path);

  // A pose the application hands in: a finite position, a unit orientation.
  XrResult Pose(const XrPosef& pose, const char* what);
  // A time the application hands in: after the runtime's clock began.
  XrResult Time(XrTime time, const char* what);

  // The two-call idiom: a zero capacity asks for the count only.
  template <typename T>
  XrResult Array(uint32_t capacity, uint32_t* count, T* out, std::span<const T> items) {
    if (XrResult r = Capacity(capacity, count, out != nullptr, items.size()); r != XR_SUCCESS || capacity == 0)
      return r;
    for (size_t i = 0; i < items.size(); ++i) out[i] = items[i];
    return XR_SUCCESS;
  }
  // The same for typed structures: each element the application hands in
  // carries `type`, and `fill(i, element)` writes one, leaving its chain.
  template <typename S, typename Fill>
  XrResult StructArray(uint32_t capacity, uint32_t* count, S* out, size_t n, XrStructureType type, Fill fill) {
    if (XrResult r = Capacity(capacity, count, out != nullptr, n); r != XR_SUCCESS || capacity == 0) return r;
    for (size_t i = 0; i < n; ++i)
      if (out[i].type != type) return Type(out[i].type, type, "an element of the array");
    for (size_t i = 0; i < n; ++i) fill(i, out[i]);
    return XR_SUCCESS;
  }
  XrResult String(uint32_t capacity, uint32_t* count, char* out, const std::string& text);

 private:
  XrResult Capacity(uint32_t capacity, uint32_t* count, bool haveOut, size_t needed);
  XrResult Say(XrResult result, const char* format, va_list args);

  const char* function_;
  Lock lock_;
};

// Propagates a failed or refused check: the body of an entry point is a list
// of these, then what the call does.
#define XRRT_VERIFY(check)                                                       \
  do {                                                                           \
    if (XrResult verified_ = (check); verified_ != XR_SUCCESS) return verified_; \
  } while (0)

// The entry point's own Call, named after the function.
#define XRRT_CALL(call) ::simhmd::openxr::Call call(__func__)

}  // namespace simhmd::openxr
