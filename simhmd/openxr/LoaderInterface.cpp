// The one symbol the runtime library exports: the loader's negotiation.
#include "simhmd/openxr/LoaderInterface.h"

#include <algorithm>

#include "platform/Log.h"
#include "simhmd/RuntimeSettings.h"
#include "simhmd/openxr/EntryPoints.h"
#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {
namespace {

constexpr uint32_t kRuntimeInterfaceVersion = 1;

// OpenXR 1.0, at the patch level of the headers it was built with; never
// above what the loader says it knows.
constexpr XrVersion kApiVersion = XR_MAKE_VERSION(1, 0, XR_VERSION_PATCH(XR_CURRENT_API_VERSION));

}  // namespace

// C linkage names the symbol without its namespace.
extern "C" __attribute__((visibility("default"))) XrResult xrNegotiateLoaderRuntimeInterface(const LoaderInfo* loader,
                                                                                             RuntimeRequest* request) {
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
  // The loader negotiates before its first call into the runtime: from here
  // on every refusal may say why.
  platform::ShowLogDetail("hmd", simhmd::ReadLogSetting());
  request->runtimeInterfaceVersion = kRuntimeInterfaceVersion;
  request->runtimeApiVersion = std::min(kApiVersion, loader->maxApiVersion);
  request->getInstanceProcAddr = GetInstanceProcAddr;
  return XR_SUCCESS;
}

}  // namespace simhmd::openxr
