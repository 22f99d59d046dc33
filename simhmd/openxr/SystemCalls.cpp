// The one system (the simulated headset) and its one view configuration:
// two eyes side by side, opaque, sized by the runtime's settings.
#include <cstdio>

#include "platform/Log.h"
#include "simhmd/openxr/Calls.h"
#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/Verify.h"

namespace simhmd::openxr {
namespace {

// One entry, so the enumeration reports a count of 1. CheckViewConfiguration tests for this type
// on its own and has to change together with the array.
constexpr XrViewConfigurationType kViewConfigurations[] = {XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO};
constexpr XrEnvironmentBlendMode kBlendModes[] = {XR_ENVIRONMENT_BLEND_MODE_OPAQUE};

// The form factors OpenXR 1.0 defines; the headset is the first.
bool IsFormFactor(XrFormFactor f) {
  // Used only to word the refusal in GetSystem; it has no bearing on the result code.
  return f == XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY || f == XR_FORM_FACTOR_HANDHELD_DISPLAY;
}

// The instance behind `handle` with `system` its headset.
XrResult FindSystem(Call& call, XrInstance handle, XrSystemId system, Instance** out) {
  // Has to succeed before the next line, which dereferences the instance.
  XRRT_VERIFY(call.Find(handle, out, "instance"));
  // Besides comparing the id, this refuses when there is no headset, which is why callers that get
  // past FindSystem dereference Headset() without a test of their own.
  return call.System(**out, system);
}

// Values OpenXR does not define get the same code as defined ones the headset lacks; the number in
// the message tells them apart.
XrResult CheckViewConfiguration(Call& call, XrViewConfigurationType type) {
  if (type == XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO) return XR_SUCCESS;
  return call.Refuse(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED,
                     "view configuration %d; the headset has only XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO",
                     int(type));
}

// FindSystem, then `type` one of the system's view configurations.
XrResult FindViewConfiguration(Call& call, XrInstance handle, XrSystemId system, XrViewConfigurationType type,
                               Instance** out) {
  // The system comes first, so a call with both a wrong system and a wrong type reports the
  // system.
  XRRT_VERIFY(FindSystem(call, handle, system, out));
  return CheckViewConfiguration(call, type);
}

// Gives out the system id only when there is a headset and its eye images fit what the device
// renders. Form factor errors come first, as they do not depend on the headset; the two
// "unavailable" cases follow.
XRAPI_ATTR XrResult XRAPI_CALL GetSystem(XrInstance handle, const XrSystemGetInfo* info, XrSystemId* system) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_SYSTEM_GET_INFO, "getInfo"));
  XRRT_VERIFY(call.Pointer(system, "systemId"));
  // A value that is no form factor at all is as unsupported as a handheld.
  if (info->formFactor != XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY)
    return call.Refuse(XR_ERROR_FORM_FACTOR_UNSUPPORTED, "form factor %d%s; the headset is a head-mounted display",
                       int(info->formFactor), IsFormFactor(info->formFactor) ? "" : " is none OpenXR defines");
  // Must come before the size check, whose messages read the display through Headset().
  if (!instance->Headset()) return call.Refuse(XR_ERROR_FORM_FACTOR_UNAVAILABLE, "no headset runtime installed");
  // An eye image larger than the bound could never get a swapchain, since CreateSwapchain refuses
  // sides above the same bound. With a bound of 4096, an eye 5000 wide would fail there, so the
  // headset is withheld here.
  if (!instance->EyesFit()) {
    const simhmd::DisplayDesc& display = instance->Headset()->Display();
    const SwapchainBound& bound = instance->Bound();
    // This decides only whether the error line is written; the refusal below is returned either
    // way, and its own reason is logged at Detail level.
    if (!instance->TakeEyeSizeNotice())
      platform::Log("hmd", platform::LogLevel::Error,
                    "the headset's eye images of %ux%u are too large for %s: it renders at most %ux%u",
                    display.eyeWidth, display.eyeHeight, bound.deviceName.c_str(), bound.maxSide, bound.maxSide);
    return call.Refuse(XR_ERROR_FORM_FACTOR_UNAVAILABLE, "eye images of %ux%u, more than %s renders", display.eyeWidth,
                       display.eyeHeight, bound.deviceName.c_str());
  }
  *system = kHeadsetSystemId;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetSystemProperties(XrInstance handle, XrSystemId system,
                                                   XrSystemProperties* properties) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(FindSystem(call, handle, system, &instance));
  // Checked before any field is written, so a structure of the wrong type is left alone.
  XRRT_VERIFY(call.Struct(properties, XR_TYPE_SYSTEM_PROPERTIES, "properties"));
  properties->systemId = system;
  properties->vendorId = 0;
  // Cuts the name to the array's size if need be and always terminates it.
  std::snprintf(properties->systemName, sizeof properties->systemName, "Vell simulated headset");
  // The same bound CreateSwapchain checks against, so the size reported here and the size creation
  // accepts cannot drift apart.
  properties->graphicsProperties.maxSwapchainImageWidth = instance->Bound().maxSide;
  properties->graphicsProperties.maxSwapchainImageHeight = instance->Bound().maxSide;
  properties->graphicsProperties.maxLayerCount = kMaxLayers;
  properties->trackingProperties.orientationTracking = XR_TRUE;
  properties->trackingProperties.positionTracking = XR_TRUE;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateViewConfigurations(XrInstance handle, XrSystemId system, uint32_t capacity,
                                                           uint32_t* count, XrViewConfigurationType* out) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(FindSystem(call, handle, system, &instance));
  // The array carries its own length, so the count follows from the table above.
  return call.Array<XrViewConfigurationType>(capacity, count, out, kViewConfigurations);
}

XRAPI_ATTR XrResult XRAPI_CALL GetViewConfigurationProperties(XrInstance handle, XrSystemId system,
                                                              XrViewConfigurationType type,
                                                              XrViewConfigurationProperties* properties) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(FindSystem(call, handle, system, &instance));
  XRRT_VERIFY(call.Struct(properties, XR_TYPE_VIEW_CONFIGURATION_PROPERTIES, "configurationProperties"));
  // The structure is checked before the type, which settles the error when both are wrong; nothing
  // is written until both pass.
  XRRT_VERIFY(CheckViewConfiguration(call, type));
  properties->viewConfigurationType = type;
  properties->fovMutable = XR_FALSE;
  return XR_SUCCESS;
}

// Hands the checks and the two-call size protocol to StructArray and supplies only the values for
// each view.
XRAPI_ATTR XrResult XRAPI_CALL EnumerateViewConfigurationViews(XrInstance handle, XrSystemId system,
                                                               XrViewConfigurationType type, uint32_t capacity,
                                                               uint32_t* count, XrViewConfigurationView* out) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(FindViewConfiguration(call, handle, system, type, &instance));
  // FindViewConfiguration has already refused an instance without a headset, so the dereference
  // holds.
  const simhmd::DisplayDesc& display = instance->Headset()->Display();
  const uint32_t maxSide = instance->Bound().maxSide;
  // Two views, one for each eye. The callback ignores its index because both eyes have the same
  // sizes, and it sets neither type nor next, which stay the application's.
  return call.StructArray(capacity, count, out, 2, XR_TYPE_VIEW_CONFIGURATION_VIEW,
                          [&](size_t, XrViewConfigurationView& eye) {
                            eye.recommendedImageRectWidth = display.eyeWidth;
                            eye.recommendedImageRectHeight = display.eyeHeight;
                            eye.maxImageRectWidth = maxSide;
                            eye.maxImageRectHeight = maxSide;
                            // One sample as both advice and maximum matches CreateSwapchain, which
                            // refuses a sampleCount above 1.
                            eye.recommendedSwapchainSampleCount = 1;
                            eye.maxSwapchainSampleCount = 1;
                          });
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateEnvironmentBlendModes(XrInstance handle, XrSystemId system,
                                                              XrViewConfigurationType type, uint32_t capacity,
                                                              uint32_t* count, XrEnvironmentBlendMode* out) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(FindViewConfiguration(call, handle, system, type, &instance));
  // The type was checked above but does not change the list: opaque is the one mode.
  return call.Array<XrEnvironmentBlendMode>(capacity, count, out, kBlendModes);
}

// A new system call has to be added here as well, or SystemCalls will not hand it out.
const EntryPoint kEntryPoints[] = {
    XRRT_ENTRY(GetSystem),
    XRRT_ENTRY(GetSystemProperties),
    XRRT_ENTRY(EnumerateViewConfigurations),
    XRRT_ENTRY(GetViewConfigurationProperties),
    XRRT_ENTRY(EnumerateViewConfigurationViews),
    XRRT_ENTRY(EnumerateEnvironmentBlendModes),
};

}  // namespace

// Returns a view of the static table, with no copy made.
std::span<const EntryPoint> SystemCalls() { return kEntryPoints; }

}  // namespace simhmd::openxr
