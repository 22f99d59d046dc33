#include "simhmd/openxr/Instance.h"

#include <algorithm>
#include <cstdio>
#include <openxr/openxr_reflection.h>

#include "simhmd/openxr/Session.h"

namespace simhmd::openxr {
namespace {

// Events the application has not polled yet; past this many the oldest go
// and the application is told how many it lost.
constexpr size_t kEventQueueLimit = 64;

constexpr const char* kRuntimeName = "Vell simulated headset";
constexpr XrVersion kRuntimeVersion = XR_MAKE_VERSION(0, 2, 0);

int g_liveInstances = 0;

}  // namespace

Instance::Instance(simhmd::SimulatedHeadset* headset, bool vulkanEnable2)
    : HandleObject(kKind), headset_(headset), vulkanEnable2_(vulkanEnable2) {
  ++g_liveInstances;
}

Instance::~Instance() {
  // Children first: sessions use the headset, actions belong to sets.
  sessions_.clear();
  actions_.Sets().clear();
  if (headset_) simhmd::DisconnectHeadset();
  --g_liveInstances;
}

XrResult Instance::CheckSystem(XrSystemId system) const {
  return headset_ && system == kHeadsetSystemId ? XR_SUCCESS : XR_ERROR_SYSTEM_INVALID;
}

void Instance::PushEvent(const XrEventDataBuffer& event) {
  if (events_.size() >= kEventQueueLimit) {
    events_.pop_front();
    eventsLost_ = true;
  }
  events_.push_back(event);
}

bool Instance::PopEvent(XrEventDataBuffer* event) {
  if (eventsLost_) {
    // The loss is reported before the events that are left.
    eventsLost_ = false;
    *event = XrEventDataBuffer{XR_TYPE_EVENT_DATA_BUFFER};
    auto* lost = reinterpret_cast<XrEventDataEventsLost*>(event);
    lost->type = XR_TYPE_EVENT_DATA_EVENTS_LOST;
    lost->next = nullptr;
    lost->lostEventCount = 1;
    return true;
  }
  if (events_.empty()) return false;
  *event = events_.front();
  events_.pop_front();
  return true;
}

void Instance::DropEventsOf(XrSession session) {
  events_.erase(std::remove_if(events_.begin(), events_.end(),
                               [&](const XrEventDataBuffer& e) {
                                 return e.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED &&
                                        reinterpret_cast<const XrEventDataSessionStateChanged&>(e).session == session;
                               }),
                events_.end());
}

namespace {

XRAPI_ATTR XrResult XRAPI_CALL EnumerateInstanceExtensionProperties(const char* layerName, uint32_t capacity,
                                                                   uint32_t* count, XrExtensionProperties* out) {
  if (layerName) return XR_ERROR_API_LAYER_NOT_PRESENT;
  if (out && !AllHaveType(out, capacity, XR_TYPE_EXTENSION_PROPERTIES)) return XR_ERROR_VALIDATION_FAILURE;
  if (!count) return XR_ERROR_VALIDATION_FAILURE;
  *count = 1;
  if (capacity == 0) return XR_SUCCESS;
  if (!out) return XR_ERROR_VALIDATION_FAILURE;
  std::snprintf(out[0].extensionName, sizeof out[0].extensionName, "%s", XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME);
  out[0].extensionVersion = XR_KHR_vulkan_enable2_SPEC_VERSION;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateApiLayerProperties(uint32_t capacity, uint32_t* count,
                                                          XrApiLayerProperties* out) {
  if (!count) return XR_ERROR_VALIDATION_FAILURE;
  *count = 0;   // the runtime brings no layers of its own
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateInstance(const XrInstanceCreateInfo* info, XrInstance* out) {
  Lock lock(RuntimeLock());
  if (!HasType(info, XR_TYPE_INSTANCE_CREATE_INFO) || !out) return XR_ERROR_VALIDATION_FAILURE;
  if (info->createFlags != 0) return XR_ERROR_VALIDATION_FAILURE;
  XrVersion asked = info->applicationInfo.apiVersion;
  if (XR_VERSION_MAJOR(asked) != 1 || XR_VERSION_MINOR(asked) != 0) return XR_ERROR_API_VERSION_UNSUPPORTED;
  if (info->applicationInfo.applicationName[0] == '\0') return XR_ERROR_NAME_INVALID;
  if (info->enabledApiLayerCount > 0) return XR_ERROR_API_LAYER_NOT_PRESENT;
  bool vulkanEnable2 = false;
  for (uint32_t i = 0; i < info->enabledExtensionCount; ++i) {
    const char* name = info->enabledExtensionNames ? info->enabledExtensionNames[i] : nullptr;
    if (!name) return XR_ERROR_VALIDATION_FAILURE;
    if (std::strcmp(name, XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME) != 0) return XR_ERROR_EXTENSION_NOT_PRESENT;
    vulkanEnable2 = true;
  }
  // One instance at a time: it owns the one connection to the headset.
  if (g_liveInstances > 0) return XR_ERROR_LIMIT_REACHED;
  std::string why;
  simhmd::SimulatedHeadset* headset = simhmd::ConnectHeadset(&why);
  if (!headset) std::fprintf(stderr, "hmd: %s\n", why.c_str());
  auto* instance = new Instance(headset, vulkanEnable2);
  *out = instance->Handle<XrInstance>();
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroyInstance(XrInstance handle) {
  Lock lock(RuntimeLock());
  Instance* instance = Find<Instance>(handle);
  if (!instance) return XR_ERROR_HANDLE_INVALID;
  delete instance;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetInstanceProperties(XrInstance handle, XrInstanceProperties* properties) {
  Lock lock(RuntimeLock());
  if (!Find<Instance>(handle)) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(properties, XR_TYPE_INSTANCE_PROPERTIES)) return XR_ERROR_VALIDATION_FAILURE;
  properties->runtimeVersion = kRuntimeVersion;
  std::snprintf(properties->runtimeName, sizeof properties->runtimeName, "%s", kRuntimeName);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL PollEvent(XrInstance handle, XrEventDataBuffer* event) {
  Lock lock(RuntimeLock());
  Instance* instance = Find<Instance>(handle);
  if (!instance) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(event, XR_TYPE_EVENT_DATA_BUFFER)) return XR_ERROR_VALIDATION_FAILURE;
  return instance->PopEvent(event) ? XR_SUCCESS : XR_EVENT_UNAVAILABLE;
}

// The name the headers give a value, or null for a value they do not name.
#define XRRT_NAME_CASE(name, number) \
  case name:                         \
    return #name;
const char* KnownName(XrResult value) {
  switch (value) {
    XR_LIST_ENUM_XrResult(XRRT_NAME_CASE)
    default:
      return nullptr;
  }
}
const char* KnownName(XrStructureType value) {
  switch (value) {
    XR_LIST_ENUM_XrStructureType(XRRT_NAME_CASE)
    default:
      return nullptr;
  }
}
#undef XRRT_NAME_CASE

XRAPI_ATTR XrResult XRAPI_CALL ResultToString(XrInstance handle, XrResult value, char buffer[XR_MAX_RESULT_STRING_SIZE]) {
  Lock lock(RuntimeLock());
  if (!Find<Instance>(handle)) return XR_ERROR_HANDLE_INVALID;
  if (!buffer) return XR_ERROR_VALIDATION_FAILURE;
  if (const char* name = KnownName(value))
    std::snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "%s", name);
  else  // Values without a name are written in the form OpenXR 1.0 gives for them.
    std::snprintf(buffer, XR_MAX_RESULT_STRING_SIZE, "XR_%s_%d", value < 0 ? "UNKNOWN_FAILURE" : "UNKNOWN_SUCCESS",
                  static_cast<int>(value));
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL StructureTypeToString(XrInstance handle, XrStructureType value,
                                                     char buffer[XR_MAX_STRUCTURE_NAME_SIZE]) {
  Lock lock(RuntimeLock());
  if (!Find<Instance>(handle)) return XR_ERROR_HANDLE_INVALID;
  if (!buffer) return XR_ERROR_VALIDATION_FAILURE;
  if (const char* name = KnownName(value))
    std::snprintf(buffer, XR_MAX_STRUCTURE_NAME_SIZE, "%s", name);
  else
    std::snprintf(buffer, XR_MAX_STRUCTURE_NAME_SIZE, "XR_UNKNOWN_STRUCTURE_TYPE_%d", static_cast<int>(value));
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL StringToPath(XrInstance handle, const char* text, XrPath* path) {
  Lock lock(RuntimeLock());
  Instance* instance = Find<Instance>(handle);
  if (!instance) return XR_ERROR_HANDLE_INVALID;
  return instance->Paths().ToPath(text, path);
}

XRAPI_ATTR XrResult XRAPI_CALL PathToString(XrInstance handle, XrPath path, uint32_t capacity, uint32_t* count,
                                           char* buffer) {
  Lock lock(RuntimeLock());
  Instance* instance = Find<Instance>(handle);
  if (!instance) return XR_ERROR_HANDLE_INVALID;
  const std::string* text = instance->Paths().ToString(path);
  if (!text) return XR_ERROR_PATH_INVALID;
  return FillString(capacity, count, buffer, *text);
}

const EntryPoint kEntryPoints[] = {
    XRRT_ENTRY(EnumerateInstanceExtensionProperties),
    XRRT_ENTRY(EnumerateApiLayerProperties),
    XRRT_ENTRY(CreateInstance),
    XRRT_ENTRY(DestroyInstance),
    XRRT_ENTRY(GetInstanceProperties),
    XRRT_ENTRY(PollEvent),
    XRRT_ENTRY(ResultToString),
    XRRT_ENTRY(StructureTypeToString),
    XRRT_ENTRY(StringToPath),
    XRRT_ENTRY(PathToString),
};

}  // namespace

std::span<const EntryPoint> InstanceEntryPoints() { return kEntryPoints; }

}  // namespace simhmd::openxr
