// The one symbol the runtime library exports: the loader's negotiation. The
// structures are laid out as the loader's interface documentation describes
// them; the headers installed here do not carry them.
#include <algorithm>

#include "platform/hmd/openxr/EntryPoints.h"
#include "platform/hmd/openxr/XrApi.h"

namespace {

enum LoaderStructType : int {
  kLoaderStructUninitialized = 0,
  kLoaderStructLoaderInfo = 1,
  kLoaderStructApiLayerRequest = 2,
  kLoaderStructRuntimeRequest = 3,
};

constexpr uint32_t kLoaderInfoVersion = 1;
constexpr uint32_t kRuntimeRequestVersion = 1;
constexpr uint32_t kRuntimeInterfaceVersion = 1;

struct LoaderInfo {
  LoaderStructType structType;
  uint32_t structVersion;
  size_t structSize;
  uint32_t minInterfaceVersion;
  uint32_t maxInterfaceVersion;
  XrVersion minApiVersion;
  XrVersion maxApiVersion;
};

struct RuntimeRequest {
  LoaderStructType structType;
  uint32_t structVersion;
  size_t structSize;
  uint32_t runtimeInterfaceVersion;
  XrVersion runtimeApiVersion;
  PFN_xrGetInstanceProcAddr getInstanceProcAddr;
};

// OpenXR 1.0, at the patch level of the headers it was built with; never
// above what the loader says it knows.
constexpr XrVersion kApiVersion = XR_MAKE_VERSION(1, 0, XR_VERSION_PATCH(XR_CURRENT_API_VERSION));

}  // namespace

extern "C" __attribute__((visibility("default"))) XrResult xrNegotiateLoaderRuntimeInterface(
    const LoaderInfo* loader, RuntimeRequest* request) {
  if (!loader || loader->structType != kLoaderStructLoaderInfo || loader->structVersion != kLoaderInfoVersion ||
      loader->structSize != sizeof(LoaderInfo))
    return XR_ERROR_INITIALIZATION_FAILED;
  if (!request || request->structType != kLoaderStructRuntimeRequest ||
      request->structVersion != kRuntimeRequestVersion || request->structSize != sizeof(RuntimeRequest))
    return XR_ERROR_INITIALIZATION_FAILED;
  if (loader->minInterfaceVersion > kRuntimeInterfaceVersion || loader->maxInterfaceVersion < kRuntimeInterfaceVersion)
    return XR_ERROR_INITIALIZATION_FAILED;
  if (loader->maxApiVersion < XR_MAKE_VERSION(1, 0, 0) || loader->minApiVersion > kApiVersion)
    return XR_ERROR_INITIALIZATION_FAILED;
  request->runtimeInterfaceVersion = kRuntimeInterfaceVersion;
  request->runtimeApiVersion = std::min(kApiVersion, loader->maxApiVersion);
  request->getInstanceProcAddr = xrrt::GetInstanceProcAddr;
  return XR_SUCCESS;
}
