// Swapchains: the formats offered, creation within what the device takes,
// and the acquire, wait and release of their images.
#include <span>
#include <string>
#include <vector>

#include "simhmd/openxr/Calls.h"
#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/Session.h"
#include "simhmd/openxr/Swapchain.h"
#include "simhmd/openxr/Verify.h"

namespace simhmd::openxr {
namespace {

// Joins the offered formats into one line of hex for the refusal message in CheckCreateInfo:
// formats 43 and 50 give "0x2b 0x32".
std::string FormatList(const VulkanDevice& device) {
  std::string list;
  // The longest piece is a space, "0x", 16 hex digits and the terminator, 20 bytes, so 24 hold any
  // 64-bit format.
  char code[24];
  for (int64_t format : SwapchainFormats(device)) {
    std::snprintf(code, sizeof code, "%s0x%llx", list.empty() ? "" : " ", static_cast<unsigned long long>(format));
    list += code;
  }
  return list;
}

// Tests run in a fixed order and the first that fails picks the result code, so moving one changes
// what the application sees for a request with several faults. Later tests lean on earlier ones:
// the usage tests on an offered format, the mip test on sides that are not zero.
XrResult CheckCreateInfo(Call& call, const XrSwapchainCreateInfo& info, const VulkanDevice& device, uint32_t maxSide) {
  constexpr XrSwapchainCreateFlags kKnownFlags =
      XR_SWAPCHAIN_CREATE_PROTECTED_CONTENT_BIT | XR_SWAPCHAIN_CREATE_STATIC_IMAGE_BIT;
  // Undefined bits come before the protected content test, so a request with both gets the
  // validation error rather than the unsupported one.
  if (info.createFlags & ~kKnownFlags)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "createFlags 0x%llx holds flags OpenXR 1.0 does not define",
                       static_cast<unsigned long long>(info.createFlags));
  // Of the two defined flags only this one is refused; a static image request goes on to the tests
  // below.
  if (info.createFlags & XR_SWAPCHAIN_CREATE_PROTECTED_CONTENT_BIT)
    return call.Refuse(XR_ERROR_FEATURE_UNSUPPORTED, "the headset has no protected content");
  if (!IsSwapchainFormat(device, info.format))
    return call.Refuse(XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED, "format 0x%llx is not one of %s",
                       static_cast<unsigned long long>(info.format), FormatList(device).c_str());
  // An image is drawn into as what its format is: colour or depth.
  constexpr XrSwapchainUsageFlags kColourUses =
      XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_UNORDERED_ACCESS_BIT;
  // Only the uses that write colour clash with a depth format; other usage bits, such as sampled
  // or transfer, pass here whatever the format.
  if (IsDepthFormat(info.format) && (info.usageFlags & kColourUses))
    return call.Refuse(XR_ERROR_FEATURE_UNSUPPORTED, "usage 0x%llx draws colour into depth format 0x%llx",
                       static_cast<unsigned long long>(info.usageFlags), static_cast<unsigned long long>(info.format));
  if (!IsDepthFormat(info.format) && (info.usageFlags & XR_SWAPCHAIN_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT))
    return call.Refuse(XR_ERROR_FEATURE_UNSUPPORTED, "a depth-stencil attachment of colour format 0x%llx",
                       static_cast<unsigned long long>(info.format));
  // Six faces is a lawful request the headset does not serve, so it gets "unsupported"; any other
  // count but 1 is invalid and is caught by the next test.
  if (info.faceCount == 6) return call.Refuse(XR_ERROR_FEATURE_UNSUPPORTED, "a cube map (6 faces)");
  if (info.faceCount != 1)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "faceCount %u, neither 1 nor 6", info.faceCount);
  // Zero sizes must be gone before the mip test below, which derives a level count from width and
  // height.
  if (info.arraySize == 0 || info.sampleCount == 0 || info.mipCount == 0 || info.width == 0 || info.height == 0)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE,
                       "a size of zero (width %u, height %u, arraySize %u, mipCount %u, sampleCount %u)", info.width,
                       info.height, info.arraySize, info.mipCount, info.sampleCount);
  if (info.sampleCount > 1)
    return call.Refuse(XR_ERROR_FEATURE_UNSUPPORTED, "sampleCount %u; the headset takes one sample", info.sampleCount);
  // Each side is held to the bound by itself, and a side equal to it passes: with a bound of 8192,
  // 8192x8192 is taken and 8193x1 is refused.
  if (info.width > maxSide || info.height > maxSide)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "%ux%u, more than the largest swapchain, %ux%u", info.width,
                       info.height, maxSide, maxSide);
  if (info.mipCount > MipLevelsFor(info.width, info.height))
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "mipCount %u, more than the %u levels of %ux%u", info.mipCount,
                       MipLevelsFor(info.width, info.height), info.width, info.height);
  return XR_SUCCESS;
}

// The view formats the application names for a mutable swapchain, where the
// instance enabled the format list: each one a view of the swapchain's own
// format may take. Without the extension the structure is not looked at.
XrResult FindViewFormats(Call& call, const Instance& instance, const XrSwapchainCreateInfo& info,
                         const XrVulkanSwapchainFormatListCreateInfoKHR** out) {
  *out = nullptr;
  // Success with a null list tells the caller that there are no view formats to honour.
  if (!instance.Extensions().formatList) return XR_SUCCESS;
  // The walk does not stop at the first match: each list in the chain is checked, and if there are
  // several the last one is handed out.
  for (auto* next = static_cast<const XrBaseInStructure*>(info.next); next; next = next->next) {
    if (next->type != XR_TYPE_VULKAN_SWAPCHAIN_FORMAT_LIST_CREATE_INFO_KHR) continue;
    auto* list = reinterpret_cast<const XrVulkanSwapchainFormatListCreateInfoKHR*>(next);
    // The array pointer matters only when the count is above zero; an empty list may leave it null
    // and is still handed out.
    if (list->viewFormatCount > 0) XRRT_VERIFY(call.Pointer(list->viewFormats, "viewFormats"));
    // One format that does not fit refuses the whole creation, before the list reaches the caller.
    for (uint32_t i = 0; i < list->viewFormatCount; ++i)
      if (!ViewFormatFits(info.format, list->viewFormats[i]))
        return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "view format 0x%x cannot view an image of format 0x%llx",
                           unsigned(list->viewFormats[i]), static_cast<unsigned long long>(info.format));
    *out = list;
  }
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateSwapchainFormats(XrSession handle, uint32_t capacity, uint32_t* count,
                                                         int64_t* out) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  const std::vector<int64_t> formats = SwapchainFormats(session->Device());
  return call.Array<int64_t>(capacity, count, out, std::span<const int64_t>(formats));
}

// Every argument is checked before a Swapchain object exists, so a refused request leaves nothing
// to undo. The object is then built and, last of all, handed to the session.
XRAPI_ATTR XrResult XRAPI_CALL CreateSwapchain(XrSession handle, const XrSwapchainCreateInfo* info, XrSwapchain* out) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_SWAPCHAIN_CREATE_INFO, "createInfo"));
  XRRT_VERIFY(call.Pointer(out, "swapchain"));
  // The bound belongs to the instance that owns the session, the same one GetSystemProperties in
  // SystemCalls.cpp reports as the largest image size.
  XRRT_VERIFY(CheckCreateInfo(call, *info, session->Device(), session->Owner()->Bound().maxSide));
  const XrVulkanSwapchainFormatListCreateInfoKHR* viewFormats = nullptr;
  XRRT_VERIFY(FindViewFormats(call, *session->Owner(), *info, &viewFormats));
  // The unique_ptr holds the swapchain until Adopt takes it, so a Build that fails destroys the
  // object on the way out.
  auto swapchain = std::make_unique<Swapchain>(session, *info);
  std::string why;
  const XrResult built = swapchain->Build(viewFormats, &why);
  // The reason goes in as an argument to "%s", not as the format, so a percent sign within it does
  // no harm.
  XRRT_VERIFY(call.Pass(built, "%s", why.c_str()));
  // Only a swapchain that was built enters the session's list; adopting it sooner would let the
  // application reach one without images.
  Adopt(session->Swapchains(), std::move(swapchain), out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroySwapchain(XrSwapchain handle) {
  XRRT_CALL(call);
  Swapchain* swapchain;
  XRRT_VERIFY(call.Find(handle, &swapchain, "swapchain"));
  // The owner is looked up through the swapchain itself, so this has to be the last use of the
  // pointer.
  Drop(swapchain->Owner()->Swapchains(), swapchain);
  return XR_SUCCESS;
}

// The application hands in the generic header type, but the elements are Vulkan image structures,
// and StructArray is told to expect that type. The callback sets the image alone and does not
// touch the application's type or next.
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

// The info structure may be left out here and on release, whereas the index output is required.
XRAPI_ATTR XrResult XRAPI_CALL AcquireSwapchainImage(XrSwapchain handle, const XrSwapchainImageAcquireInfo* info,
                                                     uint32_t* index) {
  XRRT_CALL(call);
  Swapchain* swapchain;
  XRRT_VERIFY(call.Find(handle, &swapchain, "swapchain"));
  XRRT_VERIFY(call.OptionalStruct(info, XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO, "acquireInfo"));
  XRRT_VERIFY(call.Pointer(index, "index"));
  // Starts as an empty string so that "%s" has something valid to print even if no reason is set.
  const char* why = "";
  const XrResult result = swapchain->Acquire(index, &why);
  // Pass logs failures only; a success code goes back unchanged and unlogged.
  return call.Pass(result, "%s", why);
}

// Unlike acquire and release, waiting requires its info structure, hence Struct in place of
// OptionalStruct.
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

// A call defined above can be found through SwapchainCalls only if it is listed here.
const EntryPoint kEntryPoints[] = {
    XRRT_ENTRY(EnumerateSwapchainFormats), XRRT_ENTRY(CreateSwapchain),       XRRT_ENTRY(DestroySwapchain),
    XRRT_ENTRY(EnumerateSwapchainImages),  XRRT_ENTRY(AcquireSwapchainImage), XRRT_ENTRY(WaitSwapchainImage),
    XRRT_ENTRY(ReleaseSwapchainImage),
};

}  // namespace

// The span points into a static array, so it stays valid after the return.
std::span<const EntryPoint> SwapchainCalls() { return kEntryPoints; }

}  // namespace simhmd::openxr
