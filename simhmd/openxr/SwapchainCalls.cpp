// Swapchains: the formats offered, creation within what the device takes,
// and the acquire, wait and release of their images.
#include <string>

#include "simhmd/openxr/Calls.h"
#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/Session.h"
#include "simhmd/openxr/Swapchain.h"
#include "simhmd/openxr/Verify.h"

namespace simhmd::openxr {
namespace {

std::string FormatList() {
  std::string list;
  char code[24];
  for (int64_t format : SwapchainFormats()) {
    std::snprintf(code, sizeof code, "%s0x%llx", list.empty() ? "" : " ", static_cast<unsigned long long>(format));
    list += code;
  }
  return list;
}

XrResult CheckCreateInfo(Call& call, const XrSwapchainCreateInfo& info, uint32_t maxSide) {
  constexpr XrSwapchainCreateFlags kKnownFlags =
      XR_SWAPCHAIN_CREATE_PROTECTED_CONTENT_BIT | XR_SWAPCHAIN_CREATE_STATIC_IMAGE_BIT;
  if (info.createFlags & ~kKnownFlags)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "createFlags 0x%llx holds flags OpenXR 1.0 does not define",
                       static_cast<unsigned long long>(info.createFlags));
  if (info.createFlags & XR_SWAPCHAIN_CREATE_PROTECTED_CONTENT_BIT)
    return call.Refuse(XR_ERROR_FEATURE_UNSUPPORTED, "the headset has no protected content");
  if (!IsSwapchainFormat(info.format))
    return call.Refuse(XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED, "format 0x%llx is not one of %s",
                       static_cast<unsigned long long>(info.format), FormatList().c_str());
  // Colour formats only: a depth attachment cannot be one.
  if (info.usageFlags & XR_SWAPCHAIN_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT)
    return call.Refuse(XR_ERROR_FEATURE_UNSUPPORTED, "a depth-stencil attachment, though every format is a colour one");
  if (info.faceCount == 6) return call.Refuse(XR_ERROR_FEATURE_UNSUPPORTED, "a cube map (6 faces)");
  if (info.faceCount != 1)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "faceCount %u, neither 1 nor 6", info.faceCount);
  if (info.arraySize == 0 || info.sampleCount == 0 || info.mipCount == 0 || info.width == 0 || info.height == 0)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE,
                       "a size of zero (width %u, height %u, arraySize %u, mipCount %u, sampleCount %u)", info.width,
                       info.height, info.arraySize, info.mipCount, info.sampleCount);
  if (info.sampleCount > 1)
    return call.Refuse(XR_ERROR_FEATURE_UNSUPPORTED, "sampleCount %u; the headset takes one sample", info.sampleCount);
  if (info.width > maxSide || info.height > maxSide)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "%ux%u, more than the largest swapchain, %ux%u", info.width,
                       info.height, maxSide, maxSide);
  if (info.mipCount > MipLevelsFor(info.width, info.height))
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "mipCount %u, more than the %u levels of %ux%u", info.mipCount,
                       MipLevelsFor(info.width, info.height), info.width, info.height);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateSwapchainFormats(XrSession handle, uint32_t capacity, uint32_t* count,
                                                         int64_t* out) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  return call.Array<int64_t>(capacity, count, out, SwapchainFormats());
}

XRAPI_ATTR XrResult XRAPI_CALL CreateSwapchain(XrSession handle, const XrSwapchainCreateInfo* info, XrSwapchain* out) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_SWAPCHAIN_CREATE_INFO, "createInfo"));
  XRRT_VERIFY(call.Pointer(out, "swapchain"));
  XRRT_VERIFY(CheckCreateInfo(call, *info, session->Owner()->Bound().maxSide));
  auto swapchain = std::make_unique<Swapchain>(session, *info);
  std::string why;
  const XrResult built = swapchain->Build(&why);
  XRRT_VERIFY(call.Pass(built, "%s", why.c_str()));
  Adopt(session->Swapchains(), std::move(swapchain), out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroySwapchain(XrSwapchain handle) {
  XRRT_CALL(call);
  Swapchain* swapchain;
  XRRT_VERIFY(call.Find(handle, &swapchain, "swapchain"));
  Drop(swapchain->Owner()->Swapchains(), swapchain);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateSwapchainImages(XrSwapchain handle, uint32_t capacity, uint32_t* count,
                                                        XrSwapchainImageBaseHeader* out) {
  XRRT_CALL(call);
  Swapchain* swapchain;
  XRRT_VERIFY(call.Find(handle, &swapchain, "swapchain"));
  const auto& images = swapchain->Images();
  return call.StructArray(capacity, count, reinterpret_cast<XrSwapchainImageVulkan2KHR*>(out), images.size(),
                          XR_TYPE_SWAPCHAIN_IMAGE_VULKAN2_KHR,
                          [&](size_t i, XrSwapchainImageVulkan2KHR& image) { image.image = images[i].image; });
}

XRAPI_ATTR XrResult XRAPI_CALL AcquireSwapchainImage(XrSwapchain handle, const XrSwapchainImageAcquireInfo* info,
                                                     uint32_t* index) {
  XRRT_CALL(call);
  Swapchain* swapchain;
  XRRT_VERIFY(call.Find(handle, &swapchain, "swapchain"));
  XRRT_VERIFY(call.OptionalStruct(info, XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO, "acquireInfo"));
  XRRT_VERIFY(call.Pointer(index, "index"));
  const char* why = "";
  const XrResult result = swapchain->Acquire(index, &why);
  return call.Pass(result, "%s", why);
}

XRAPI_ATTR XrResult XRAPI_CALL WaitSwapchainImage(XrSwapchain handle, const XrSwapchainImageWaitInfo* info) {
  XRRT_CALL(call);
  Swapchain* swapchain;
  XRRT_VERIFY(call.Find(handle, &swapchain, "swapchain"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO, "waitInfo"));
  const char* why = "";
  const XrResult result = swapchain->Wait(&why);
  return call.Pass(result, "%s", why);
}

XRAPI_ATTR XrResult XRAPI_CALL ReleaseSwapchainImage(XrSwapchain handle, const XrSwapchainImageReleaseInfo* info) {
  XRRT_CALL(call);
  Swapchain* swapchain;
  XRRT_VERIFY(call.Find(handle, &swapchain, "swapchain"));
  XRRT_VERIFY(call.OptionalStruct(info, XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO, "releaseInfo"));
  const char* why = "";
  const XrResult result = swapchain->Release(&why);
  return call.Pass(result, "%s", why);
}

const EntryPoint kEntryPoints[] = {
    XRRT_ENTRY(EnumerateSwapchainFormats), XRRT_ENTRY(CreateSwapchain),       XRRT_ENTRY(DestroySwapchain),
    XRRT_ENTRY(EnumerateSwapchainImages),  XRRT_ENTRY(AcquireSwapchainImage), XRRT_ENTRY(WaitSwapchainImage),
    XRRT_ENTRY(ReleaseSwapchainImage),
};

}  // namespace

std::span<const EntryPoint> SwapchainCalls() { return kEntryPoints; }

}  // namespace simhmd::openxr
