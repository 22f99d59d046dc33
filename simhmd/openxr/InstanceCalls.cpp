// The instance: creating and destroying it, its properties, events, names and paths.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "simhmd/openxr/Calls.h"
#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/Verify.h"

namespace simhmd::openxr {
namespace {

constexpr const char* kRuntimeName = "Vell simulated headset";
constexpr XrVersion kRuntimeVersion = XR_MAKE_VERSION(0, 2, 0);

// One extension the runtime has, and where an instance records it enabled.
struct OfferedExtension {
  const char* name;
  uint32_t version;
  // A pointer to member lets one row name the flag it sets, so CreateInstance needs no branch for
  // each extension.
  bool EnabledExtensions::*enabled;
};

// The extensions offered under `options`: the Vulkan binding always, the
// optional ones as the settings say.
std::vector<OfferedExtension> Offered(const RuntimeOptions& options) {
  // Enumeration and CreateInstance both build this list, so what is advertised and what is
  // accepted follow one rule. The default options give vulkan_enable2 and depth; format-list alone
  // gives vulkan_enable2, vulkan_enable and the format list.
  std::vector<OfferedExtension> offered = {
      {XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME, XR_KHR_vulkan_enable2_SPEC_VERSION, &EnabledExtensions::vulkanEnable2}};
  // OpenXR 1.0 has the format list depend on the first Vulkan binding, so
  // both come together.
  if (options.offerFormatList) {
    offered.push_back(
        {XR_KHR_VULKAN_ENABLE_EXTENSION_NAME, XR_KHR_vulkan_enable_SPEC_VERSION, &EnabledExtensions::vulkanEnable});
    offered.push_back({XR_KHR_VULKAN_SWAPCHAIN_FORMAT_LIST_EXTENSION_NAME,
                       XR_KHR_vulkan_swapchain_format_list_SPEC_VERSION, &EnabledExtensions::formatList});
  }
  if (options.offerDepth)
    offered.push_back({XR_KHR_COMPOSITION_LAYER_DEPTH_EXTENSION_NAME, XR_KHR_composition_layer_depth_SPEC_VERSION,
                       &EnabledExtensions::depth});
  return offered;
}

// Joins the names for the refusal in CreateInstance; the separator is left out while the result is
// empty, so the text does not begin with one.
std::string Names(const std::vector<OfferedExtension>& offered) {
  std::string names;
  for (const OfferedExtension& e : offered) names += (names.empty() ? "" : ", ") + std::string(e.name);
  return names;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateInstanceExtensionProperties(const char* layerName, uint32_t capacity,
                                                                    uint32_t* count, XrExtensionProperties* out) {
  XRRT_CALL(call);
  if (layerName)
    return call.Refuse(XR_ERROR_API_LAYER_NOT_PRESENT, "the runtime brings no API layer \"%s\"", layerName);
  const std::vector<OfferedExtension> offered = Offered(ReadRuntimeOptions());
  return call.StructArray(capacity, count, out, offered.size(), XR_TYPE_EXTENSION_PROPERTIES,
                          [&](size_t i, XrExtensionProperties& e) {
                            std::snprintf(e.extensionName, sizeof e.extensionName, "%s", offered[i].name);
                            e.extensionVersion = offered[i].version;
                          });
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateApiLayerProperties(uint32_t capacity, uint32_t* count,
                                                           XrApiLayerProperties* out) {
  XRRT_CALL(call);
  return call.Array<XrApiLayerProperties>(capacity, count, out, {});  // the runtime brings no layers of its own
}

XRAPI_ATTR XrResult XRAPI_CALL CreateInstance(const XrInstanceCreateInfo* info, XrInstance* out) {
  XRRT_CALL(call);
  XRRT_VERIFY(call.Struct(info, XR_TYPE_INSTANCE_CREATE_INFO, "createInfo"));
  XRRT_VERIFY(call.Pointer(out, "instance"));
  if (info->createFlags != 0)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "createFlags 0x%llx, though none are defined",
                       static_cast<unsigned long long>(info->createFlags));
  const XrApplicationInfo& app = info->applicationInfo;
  // Only the major and minor numbers decide: 1.0.0 and 1.0.34 both pass, 1.1.0 is refused.
  if (XR_VERSION_MAJOR(app.apiVersion) != 1 || XR_VERSION_MINOR(app.apiVersion) != 0)
    return call.Refuse(XR_ERROR_API_VERSION_UNSUPPORTED, "API %u.%u asked for; the runtime has OpenXR 1.0",
                       unsigned(XR_VERSION_MAJOR(app.apiVersion)), unsigned(XR_VERSION_MINOR(app.apiVersion)));
  // Both names are fixed arrays, so they are checked for a terminator within their size before
  // being read as C strings. Only the application's name must also be non-empty.
  XRRT_VERIFY(call.Terminated(app.applicationName, sizeof app.applicationName, "applicationName"));
  XRRT_VERIFY(call.Terminated(app.engineName, sizeof app.engineName, "engineName"));
  if (app.applicationName[0] == '\0') return call.Refuse(XR_ERROR_NAME_INVALID, "applicationName is empty");
  // API layers are the loader's: it has set up the ones named and passes the
  // list on as the application gave it. The runtime has nothing to check there.
  const RuntimeOptions options = ReadRuntimeOptions();
  // The instance below keeps this same options value, so the extensions accepted here and its
  // later behaviour come from one reading of the settings.
  const std::vector<OfferedExtension> offered = Offered(options);
  EnabledExtensions enabled;
  // With a count of zero the array pointer is not looked at, so it may be null.
  if (info->enabledExtensionCount > 0) XRRT_VERIFY(call.Pointer(info->enabledExtensionNames, "enabledExtensionNames"));
  for (uint32_t i = 0; i < info->enabledExtensionCount; ++i) {
    const char* name = info->enabledExtensionNames[i];
    if (!name) return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "enabledExtensionNames[%u] is null", i);
    // Names are compared whole and with case. One given twice sets the same flag again and changes
    // nothing. XR_KHR_composition_layer_depth, for instance, sets enabled.depth if the settings
    // offer it and is refused if they do not.
    auto found = std::find_if(offered.begin(), offered.end(),
                              [&](const OfferedExtension& e) { return std::strcmp(name, e.name) == 0; });
    if (found == offered.end())
      return call.Refuse(XR_ERROR_EXTENSION_NOT_PRESENT, "extension \"%s\" is not one the runtime has (%s)", name,
                         Names(offered).c_str());
    enabled.*(found->enabled) = true;
  }
  // Tested after the create info, so a faulty request gets its own error even while another
  // instance lives, and before ConnectHeadset, so a refused call does not touch the connection.
  if (Instance::Live() > 0)
    return call.Refuse(XR_ERROR_LIMIT_REACHED, "an instance exists already; the headset takes one at a time");
  std::string why;
  simhmd::SimulatedHeadset* headset = simhmd::ConnectHeadset(&why);
  // A missing headset does not fail the call: the reason is logged and the instance is made with a
  // null headset, so users of Instance::Headset() must allow for null.
  if (!headset) platform::Log("hmd", platform::LogLevel::Note, "%s", why.c_str());
  // No smart pointer holds the instance: it lives until DestroyInstance deletes it through its
  // handle. The handle is written only once no check is left that could refuse the call.
  auto* instance = new Instance(headset, enabled, options);
  *out = instance->Handle<XrInstance>();
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroyInstance(XrInstance handle) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  // Takes the sessions with it. Members are destroyed in reverse order of declaration, so
  // sessions_, declared last, goes while actions_, vulkan_ and paths_ still exist.
  delete instance;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL GetInstanceProperties(XrInstance handle, XrInstanceProperties* properties) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(call.Struct(properties, XR_TYPE_INSTANCE_PROPERTIES, "instanceProperties"));
  properties->runtimeVersion = kRuntimeVersion;
  std::snprintf(properties->runtimeName, sizeof properties->runtimeName, "%s", kRuntimeName);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL PollEvent(XrInstance handle, XrEventDataBuffer* event) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(call.Struct(event, XR_TYPE_EVENT_DATA_BUFFER, "eventData"));
  // Hands out at most one event per call. XR_EVENT_UNAVAILABLE is a success code, not an error:
  // the application polls until it gets it.
  return instance->PopEvent(event) ? XR_SUCCESS : XR_EVENT_UNAVAILABLE;
}

// The name the headers give `value`, or, for a value they do not name, the
// form OpenXR 1.0 gives for it: `unknown` and the number.
template <typename Value>
XrResult WriteName(XrInstance handle, Value value, const char* name, const char* unknown, char* buffer, size_t size,
                   Call& call) {
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(call.Pointer(buffer, "buffer"));
  // An unnamed XrResult of -9999, for instance, becomes XR_UNKNOWN_FAILURE_-9999, minus sign
  // included. snprintf keeps the text and its terminator within the size the caller passes.
  if (name)
    std::snprintf(buffer, size, "%s", name);
  else
    std::snprintf(buffer, size, "%s%d", unknown, static_cast<int>(value));
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL ResultToString(XrInstance handle, XrResult value,
                                              char buffer[XR_MAX_RESULT_STRING_SIZE]) {
  XRRT_CALL(call);
  // The sign picks the form for an unnamed value: OpenXR results below zero are failures, the
  // others successes.
  return WriteName(handle, value, ResultName(value), value < 0 ? "XR_UNKNOWN_FAILURE_" : "XR_UNKNOWN_SUCCESS_", buffer,
                   XR_MAX_RESULT_STRING_SIZE, call);
}

XRAPI_ATTR XrResult XRAPI_CALL StructureTypeToString(XrInstance handle, XrStructureType value,
                                                     char buffer[XR_MAX_STRUCTURE_NAME_SIZE]) {
  XRRT_CALL(call);
  return WriteName(handle, value, StructureTypeName(value), "XR_UNKNOWN_STRUCTURE_TYPE_", buffer,
                   XR_MAX_STRUCTURE_NAME_SIZE, call);
}

XRAPI_ATTR XrResult XRAPI_CALL StringToPath(XrInstance handle, const char* text, XrPath* path) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  XRRT_VERIFY(call.Pointer(text, "pathString"));
  XRRT_VERIFY(call.Pointer(path, "path"));
  std::string why;
  // The reason is worded to follow the quoted path, as in "/User" holds 'U', which no path name
  // may. The precision bounds how much of an overlong text is quoted. Intern checks nothing
  // itself, so this test must come first.
  if (!IsWellFormedPath(text, &why))
    return call.Refuse(XR_ERROR_PATH_FORMAT_INVALID, "\"%.*s\" %s", XR_MAX_PATH_LENGTH, text, why.c_str());
  *path = instance->Paths().Intern(text);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL PathToString(XrInstance handle, XrPath path, uint32_t capacity, uint32_t* count,
                                            char* buffer) {
  XRRT_CALL(call);
  Instance* instance;
  XRRT_VERIFY(call.Find(handle, &instance, "instance"));
  // The string stays owned by the instance's table. Null comes back for XR_NULL_PATH as well as
  // for numbers above the last atom given out.
  const std::string* text = instance->Paths().ToString(path);
  if (!text)
    return call.Refuse(XR_ERROR_PATH_INVALID, "path %llu was never given out by this instance",
                       static_cast<unsigned long long>(path));
  return call.String(capacity, count, buffer, *text);
}

// The functions above have internal linkage, so a new entry point must be added to this table to
// be reachable from outside.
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

std::span<const EntryPoint> InstanceCalls() { return kEntryPoints; }

}  // namespace simhmd::openxr
