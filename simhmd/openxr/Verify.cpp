/*
 * Checks the arguments of OpenXR calls and turns a failed check into an error code with a readable
 * reason in the log. The checks report through Refuse, which has Say format the reason and then
 * returns the code unchanged, so a caller can return the result directly. Pass does the same for
 * results made elsewhere, but keeps quiet on success. Capacity carries the size protocol that
 * String builds on.
 */
#include "simhmd/openxr/Verify.h"

#include <cmath>
#include <cstdio>
#include <openxr/openxr_reflection.h>

#include "platform/Log.h"
#include "simhmd/openxr/Actions.h"
#include "simhmd/openxr/Instance.h"

namespace simhmd::openxr {

// The name the headers give a value, or null for a value they do not name.
#define XRRT_NAME_CASE(name, number) \
  case name:                         \
    return #name;
// The reflection header's list macro expands to one case per named value. Callers must expect null
// for the rest and supply their own text.
const char* ResultName(XrResult value) {
  switch (value) { XR_LIST_ENUM_XrResult(XRRT_NAME_CASE) default : return nullptr; }
}
const char* StructureTypeName(XrStructureType value) {
  switch (value) { XR_LIST_ENUM_XrStructureType(XRRT_NAME_CASE) default : return nullptr; }
}
// Unlike the two above, this gives a fallback text and never null, so it can go straight into a
// "%s".
const char* SessionStateName(XrSessionState value) {
  switch (value) { XR_LIST_ENUM_XrSessionState(XRRT_NAME_CASE) default : return "XR_SESSION_STATE_UNKNOWN"; }
}
#undef XRRT_NAME_CASE

XrResult Call::Say(XrResult result, const char* format, va_list args) {
  // Leaves before any formatting when the line would not be shown, so refusals cost little with
  // detail logging off.
  if (!platform::LogShown("hmd", platform::LogLevel::Detail)) return result;
  char reason[512];
  // A reason longer than 511 characters is cut, not overrun.
  std::vsnprintf(reason, sizeof reason, format, args);
  const char* name = ResultName(result);
  platform::Log("hmd", platform::LogLevel::Detail, "xr%s: %s: %s", function_, name ? name : "XR_UNKNOWN", reason);
  return result;
}

XrResult Call::Refuse(XrResult result, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Say(result, format, args);
  va_end(args);
  return result;
}

XrResult Call::Pass(XrResult result, const char* format, ...) {
  // XR_FAILED holds for negative codes only, so qualified successes such as XR_TIMEOUT_EXPIRED
  // also return here unlogged.
  if (!XR_FAILED(result)) return result;
  va_list args;
  va_start(args, format);
  Say(result, format, args);
  va_end(args);
  return result;
}

XrResult Call::Type(XrStructureType given, XrStructureType expected, const char* what) {
  if (given == expected) return XR_SUCCESS;
  const char* name = StructureTypeName(given);
  return Refuse(XR_ERROR_VALIDATION_FAILURE, "%s has type %s (%d), not %s", what, name ? name : "unknown",
                static_cast<int>(given), StructureTypeName(expected));
}

XrResult Call::Terminated(const char* text, size_t size, const char* what) {
  // strnlen never reads past `size`: in a field of 4, "abc" gives 3 and passes, while four letters
  // give 4 and are refused.
  if (strnlen(text, size) < size) return XR_SUCCESS;
  return Refuse(XR_ERROR_VALIDATION_FAILURE, "%s fills all its %u characters with no terminator", what, unsigned(size));
}

XrResult Call::System(const Instance& instance, XrSystemId system) {
  if (!instance.Headset())
    return Refuse(XR_ERROR_SYSTEM_INVALID, "systemId %llu: there is no headset",
                  static_cast<unsigned long long>(system));
  if (system != kHeadsetSystemId)
    return Refuse(XR_ERROR_SYSTEM_INVALID, "systemId %llu is not the headset's (%llu)",
                  static_cast<unsigned long long>(system), static_cast<unsigned long long>(kHeadsetSystemId));
  return XR_SUCCESS;
}

// The null path means no subaction and always passes. A path this instance does not know is
// invalid; a known one the action was not made with is unsupported.
XrResult Call::SubactionPath(const Instance& instance, const Action& action, XrPath path) {
  if (path == XR_NULL_PATH) return XR_SUCCESS;
  const std::string* text = instance.Paths().ToString(path);
  if (!text)
    return Refuse(XR_ERROR_PATH_INVALID, "subaction path %llu was never given out by this instance",
                  static_cast<unsigned long long>(path));
  if (!action.FitsSubactionPath(path))
    return Refuse(XR_ERROR_PATH_UNSUPPORTED, "action \"%s\" was not made with subaction path %s", action.Name().c_str(),
                  text->c_str());
  return XR_SUCCESS;
}

XrResult Call::Pose(const XrPosef& pose, const char* what) {
  const XrVector3f& p = pose.position;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
    return Refuse(XR_ERROR_POSE_INVALID, "%s has a position that is not finite", what);
  const XrQuaternionf& q = pose.orientation;
  const float norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  // The finite test is needed because a NaN compares false and would slip past the tolerance. The
  // tolerance is on the squared length: a length of 1.0004 gives about 1.0008 and passes, 1.001
  // gives about 1.002 and is refused.
  if (!std::isfinite(norm) || std::fabs(norm - 1.0f) >= 1e-3f)
    return Refuse(XR_ERROR_POSE_INVALID, "%s has an orientation of squared length %g, not a unit quaternion", what,
                  double(norm));
  return XR_SUCCESS;
}

XrResult Call::Time(XrTime time, const char* what) {
  // Zero and negative times are refused alike.
  if (time > 0) return XR_SUCCESS;
  return Refuse(XR_ERROR_TIME_INVALID, "%s is %lld, not a time of the runtime's clock", what,
                static_cast<long long>(time));
}

// The count is written before the capacity is judged, so a caller refused for size still learns
// what it needs: capacity 2 for 5 elements fails with the count at 5.
XrResult Call::Capacity(uint32_t capacity, uint32_t* count, bool haveOut, size_t needed) {
  if (!count) return Refuse(XR_ERROR_VALIDATION_FAILURE, "the count output is null");
  *count = static_cast<uint32_t>(needed);
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < needed)
    return Refuse(XR_ERROR_SIZE_INSUFFICIENT, "capacity %u is less than the %u needed", capacity, unsigned(needed));
  if (!haveOut) return Refuse(XR_ERROR_VALIDATION_FAILURE, "capacity %u but the array is null", capacity);
  return XR_SUCCESS;
}

XrResult Call::String(uint32_t capacity, uint32_t* count, char* out, const std::string& text) {
  // The terminator counts, so "abc" needs 4. Capacity 0 is a success that must still return here,
  // since `out` may be null.
  if (XrResult r = Capacity(capacity, count, out != nullptr, text.size() + 1); r != XR_SUCCESS || capacity == 0)
    return r;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return XR_SUCCESS;
}

}  // namespace simhmd::openxr
