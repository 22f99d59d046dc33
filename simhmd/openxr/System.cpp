// The one system (the simulated headset) and its one view configuration:
// two eyes side by side, opaque, sized by the runtime's settings.
#include <cstdio>

#include "simhmd/openxr/Instance.h"

namespace simhmd::openxr {
namespace {

// The single entry here must agree with CheckViewConfiguration, which names the same type by
// itself: a type added to one alone would be listed but refused, or accepted but never listed.
constexpr XrViewConfigurationType kViewConfigurations[] = {XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO};
constexpr XrEnvironmentBlendMode kBlendModes[] = {XR_ENVIRONMENT_BLEND_MODE_OPAQUE};

// The instance behind `handle` with `system` its headset, or the error.
XrResult FindSystem(XrInstance handle, XrSystemId system, Instance** out) {
  *out = Find<Instance>(handle);
  // On this path `*out` has already been set to null; the handle must resolve first because the
  // system check is a member of the instance.
  if (!*out) return XR_ERROR_HANDLE_INVALID;
  return (*out)->CheckSystem(system);
}

// Any other value, whether OpenXR defines it or not, gives the same "unsupported" result.
XrResult CheckViewConfiguration(XrViewConfigurationType type) {
  return type == XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO ? XR_SUCCESS : XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
}

// FindSystem, then `type` one of the system's view configurations.
XrResult FindViewConfiguration(XrInstance handle, XrSystemId system, XrViewConfigurationType type, Instance** out) {
  // A bad handle or system is reported ahead of a bad type, and the type is not looked at then.
  if (XrResult r = FindSystem(handle, system, out); r != XR_SUCCESS) return r;
  return CheckViewConfiguration(type);
}

// Tells three failures apart: a handheld is a known form factor that is not served, a value that
// is neither of the two is invalid, and a head-mounted display without a headset behind it is
// unavailable for now.
XRAPI_ATTR XrResult XRAPI_CALL GetSystem(XrInstance handle, const XrSystemGetInfo* info, XrSystemId* system) {
  // Taken before the lookup and held until the return, so the instance is found and used under one
  // lock.
  Lock lock(RuntimeLock());
  Instance* instance = Find<Instance>(handle);
  if (!instance) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_SYSTEM_GET_INFO) || !system) return XR_ERROR_VALIDATION_FAILURE;
  if (info->formFactor == XR_FORM_FACTOR_HANDHELD_DISPLAY) return XR_ERROR_FORM_FACTOR_UNSUPPORTED;
  if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY) return XR_ERROR_VALIDATION_FAILURE;
  if (!instance->Headset()) return XR_ERROR_FORM_FACTOR_UNAVAILABLE;
  *system = kHeadsetSystemId;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetSystemProperties(XrInstance handle, XrSystemId system,
                                                   XrSystemProperties* properties) {
  Lock lock(RuntimeLock());
  Instance* instance;
  if (XrResult r = FindSystem(handle, system, &instance); r != XR_SUCCESS) return r;
  if (!HasType(properties, XR_TYPE_SYSTEM_PROPERTIES)) return XR_ERROR_VALIDATION_FAILURE;
  // Writing starts only after the system and the structure type have passed, so a failed call
  // leaves the structure as it was.
  properties->systemId = system;
  properties->vendorId = 0;
  std::snprintf(properties->systemName, sizeof properties->systemName, "Vell simulated headset");
  // A fixed constant, whatever device is present; EnumerateViewConfigurationViews below gives the
  // same one as each eye's maximum.
  properties->graphicsProperties.maxSwapchainImageWidth = kMaxImageSide;
  properties->graphicsProperties.maxSwapchainImageHeight = kMaxImageSide;
  properties->graphicsProperties.maxLayerCount = kMaxLayers;
  properties->trackingProperties.orientationTracking = XR_TRUE;
  properties->trackingProperties.positionTracking = XR_TRUE;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateViewConfigurations(XrInstance handle, XrSystemId system, uint32_t capacity,
                                                          uint32_t* count, XrViewConfigurationType* out) {
  Lock lock(RuntimeLock());
  Instance* instance;
  if (XrResult r = FindSystem(handle, system, &instance); r != XR_SUCCESS) return r;
  // The array holds one entry, and its length comes along with it, so a second view configuration
  // would need no change here.
  return FillArray<XrViewConfigurationType>(capacity, count, out, kViewConfigurations);
}

XRAPI_ATTR XrResult XRAPI_CALL GetViewConfigurationProperties(XrInstance handle, XrSystemId system,
                                                              XrViewConfigurationType type,
                                                              XrViewConfigurationProperties* properties) {
  Lock lock(RuntimeLock());
  Instance* instance;
  if (XrResult r = FindSystem(handle, system, &instance); r != XR_SUCCESS) return r;
  if (!HasType(properties, XR_TYPE_VIEW_CONFIGURATION_PROPERTIES)) return XR_ERROR_VALIDATION_FAILURE;
  // Comes after the structure check, so a call wrong in both ways gets the validation error, and
  // before the writes, so an unsupported type changes nothing.
  if (XrResult r = CheckViewConfiguration(type); r != XR_SUCCESS) return r;
  properties->viewConfigurationType = type;
  properties->fovMutable = XR_FALSE;
  return XR_SUCCESS;
}

// Fills the two-element array by hand rather than through FillArray, because these are typed
// structures whose next pointers belong to the application.
XRAPI_ATTR XrResult XRAPI_CALL EnumerateViewConfigurationViews(XrInstance handle, XrSystemId system,
                                                              XrViewConfigurationType type, uint32_t capacity,
                                                              uint32_t* count, XrViewConfigurationView* out) {
  Lock lock(RuntimeLock());
  Instance* instance;
  if (XrResult r = FindViewConfiguration(handle, system, type, &instance); r != XR_SUCCESS) return r;
  // Looks at as many elements as the capacity claims, even past the second, and does so before
  // anything is written, the count included.
  if (out && !AllHaveType(out, capacity, XR_TYPE_VIEW_CONFIGURATION_VIEW)) return XR_ERROR_VALIDATION_FAILURE;
  const simhmd::DisplayDesc& display = instance->Headset()->Display();
  XrViewConfigurationView eye{XR_TYPE_VIEW_CONFIGURATION_VIEW};
  eye.recommendedImageRectWidth = display.eyeWidth;
  eye.recommendedImageRectHeight = display.eyeHeight;
  eye.maxImageRectWidth = kMaxImageSide;
  eye.maxImageRectHeight = kMaxImageSide;
  eye.recommendedSwapchainSampleCount = 1;
  eye.maxSwapchainSampleCount = 1;
  // Both eyes get the same sizes; separate entries keep the copy loop indexed by view.
  const XrViewConfigurationView eyes[] = {eye, eye};
  if (!count) return XR_ERROR_VALIDATION_FAILURE;
  *count = 2;
  // With capacity 0 the call is a question about the size: the count is already 2 and the array is
  // not needed.
  if (capacity == 0) return XR_SUCCESS;
  // A capacity of 1 ends here with the count set to 2 and no element written, so the application
  // can retry with the right size.
  if (capacity < 2) return XR_ERROR_SIZE_INSUFFICIENT;
  if (!out) return XR_ERROR_VALIDATION_FAILURE;
  for (uint32_t i = 0; i < 2; ++i) {
    // The application's chain stays as it handed it in.
    void* next = out[i].next;
    // Copies the whole structure, next included, and the template's next is null; without the
    // saved pointer the application's chain would be cut.
    out[i] = eyes[i];
    out[i].next = next;
  }
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateEnvironmentBlendModes(XrInstance handle, XrSystemId system,
                                                             XrViewConfigurationType type, uint32_t capacity,
                                                             uint32_t* count, XrEnvironmentBlendMode* out) {
  Lock lock(RuntimeLock());
  Instance* instance;
  if (XrResult r = FindViewConfiguration(handle, system, type, &instance); r != XR_SUCCESS) return r;
  return FillArray<XrEnvironmentBlendMode>(capacity, count, out, kBlendModes);
}

// The table SystemEntryPoints hands out; a call missing from it is not offered through that
// function.
const EntryPoint kEntryPoints[] = {
    XRRT_ENTRY(GetSystem),
    XRRT_ENTRY(GetSystemProperties),
    XRRT_ENTRY(EnumerateViewConfigurations),
    XRRT_ENTRY(GetViewConfigurationProperties),
    XRRT_ENTRY(EnumerateViewConfigurationViews),
    XRRT_ENTRY(EnumerateEnvironmentBlendModes),
};

}  // namespace

// The span refers to a static array and so outlives the call.
std::span<const EntryPoint> SystemEntryPoints() { return kEntryPoints; }

}  // namespace simhmd::openxr
