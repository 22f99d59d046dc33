// What the loader and a runtime hand each other when the loader opens the
// runtime's library. The structures are laid out as the loader's interface
// documentation describes them; the headers installed here do not carry them.
#pragma once

#include <cstddef>
#include <cstdint>

#include <openxr/openxr.h>

namespace simhmd::openxr {

enum LoaderStructType : int {
  kLoaderStructUninitialized = 0,
  kLoaderStructLoaderInfo = 1,
  kLoaderStructApiLayerRequest = 2,
  kLoaderStructRuntimeRequest = 3,
};

constexpr uint32_t kLoaderInfoVersion = 1;
constexpr uint32_t kRuntimeRequestVersion = 1;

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

using NegotiateLoaderRuntimeInterface = XrResult (*)(const LoaderInfo*, RuntimeRequest*);

}  // namespace simhmd::openxr
