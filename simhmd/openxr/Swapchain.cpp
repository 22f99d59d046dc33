#include "simhmd/openxr/Swapchain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/Session.h"

namespace simhmd::openxr {
namespace {

// What each offered format means to the compositor. An sRGB format's bytes
// are already what an sRGB picture stores; a UNORM format holds linear values,
// which the headset shows as such, so they are encoded for the picture.
struct FormatRow {
  VkFormat format;
  bool blueFirst;
  bool srgb;
};

constexpr FormatRow kFormats[] = {
    {VK_FORMAT_R8G8B8A8_SRGB, false, true},
    {VK_FORMAT_B8G8R8A8_SRGB, true, true},
    {VK_FORMAT_R8G8B8A8_UNORM, false, false},
    {VK_FORMAT_B8G8R8A8_UNORM, true, false},
};

constexpr std::array<int64_t, std::size(kFormats)> kFormatCodes = [] {
  std::array<int64_t, std::size(kFormats)> codes{};
  for (size_t i = 0; i < std::size(kFormats); ++i) codes[i] = kFormats[i].format;
  return codes;
}();

const FormatRow* FindFormat(int64_t format) {
  for (const FormatRow& row : kFormats)
    if (row.format == format) return &row;
  return nullptr;
}

constexpr uint32_t kImagesPerSwapchain = 3;

const std::array<uint8_t, 256>& LinearToSrgb() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      double v = i / 255.0;
      double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
      t[i] = static_cast<uint8_t>(std::lround(std::clamp(s, 0.0, 1.0) * 255.0));
    }
    return t;
  }();
  return table;
}

uint32_t MipLevelsFor(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  for (uint32_t side = std::max(width, height); side > 1; side /= 2) ++levels;
  return levels;
}

}  // namespace

std::span<const int64_t> SwapchainFormats() { return kFormatCodes; }

Swapchain::Swapchain(Session* owner, const XrSwapchainCreateInfo& info)
    : HandleObject(kKind), owner_(owner), info_(info) {
  info_.next = nullptr;
}

Swapchain::~Swapchain() {
  VulkanDevice& device = owner_->Device();
  if (!images_.empty()) device.WaitIdle();
  for (VulkanDevice::Image& image : images_) device.DestroyImage(&image);
}

XrResult Swapchain::Build() {
  VulkanDevice& device = owner_->Device();
  const XrSwapchainUsageFlags usage = info_.usageFlags;
  VkImageCreateInfo create{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  create.imageType = VK_IMAGE_TYPE_2D;
  create.format = static_cast<VkFormat>(info_.format);
  create.extent = {info_.width, info_.height, 1};
  create.mipLevels = info_.mipCount;
  create.arrayLayers = info_.arraySize;
  create.samples = VK_SAMPLE_COUNT_1_BIT;
  create.tiling = VK_IMAGE_TILING_OPTIMAL;
  create.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  create.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  // The compositor copies the images out; the rest is what the application asked for.
  create.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT) create.usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_UNORDERED_ACCESS_BIT) create.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT) create.usage |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_SAMPLED_BIT) create.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_INPUT_ATTACHMENT_BIT_MND) create.usage |= VK_IMAGE_USAGE_INPUT_ATTACHMENT_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_MUTABLE_FORMAT_BIT) create.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  if ((usage & XR_SWAPCHAIN_USAGE_UNORDERED_ACCESS_BIT) &&
      !device.FormatSupports(create.format, VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT)) {
    // Storage through a view of another format (an sRGB image written as
    // UNORM) needs extended usage, which Vulkan has from 1.1 on.
    bool viaOtherFormat = (usage & XR_SWAPCHAIN_USAGE_MUTABLE_FORMAT_BIT) &&
                          device.InstanceApiVersion() >= VK_API_VERSION_1_1;
    if (!viaOtherFormat) return XR_ERROR_FEATURE_UNSUPPORTED;
    create.flags |= VK_IMAGE_CREATE_EXTENDED_USAGE_BIT;
  }
  uint32_t count = (info_.createFlags & XR_SWAPCHAIN_CREATE_STATIC_IMAGE_BIT) ? 1 : kImagesPerSwapchain;
  for (uint32_t i = 0; i < count; ++i) {
    VulkanDevice::Image image;
    if (!device.CreateImage(create, &image)) {
      std::fprintf(stderr, "hmd: cannot make a %ux%u swapchain image of format %lld on the application's device\n",
                   info_.width, info_.height, static_cast<long long>(info_.format));
      for (VulkanDevice::Image& made : images_) device.DestroyImage(&made);
      images_.clear();
      return XR_ERROR_RUNTIME_FAILURE;
    }
    images_.push_back(image);
  }
  prepared_.assign(images_.size(), false);
  return XR_SUCCESS;
}

XrResult Swapchain::Acquire(uint32_t* index) {
  if (acquired_.size() >= images_.size()) return XR_ERROR_CALL_ORDER_INVALID;
  // A static swapchain is written once and never again.
  if ((info_.createFlags & XR_SWAPCHAIN_CREATE_STATIC_IMAGE_BIT) && released_ >= 0) return XR_ERROR_CALL_ORDER_INVALID;
  uint32_t image = nextImage_;
  if (!prepared_[image]) {
    if (!owner_->Device().PrepareForFirstUse(images_[image].image, info_.arraySize,
                                             VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL))
      return XR_ERROR_RUNTIME_FAILURE;
    prepared_[image] = true;
  }
  acquired_.push_back(image);
  nextImage_ = (nextImage_ + 1) % images_.size();
  *index = image;
  return XR_SUCCESS;
}

XrResult Swapchain::Wait() {
  if (acquired_.empty() || oldestWaited_) return XR_ERROR_CALL_ORDER_INVALID;
  // The compositor is done with an image when xrEndFrame returns: never a wait.
  oldestWaited_ = true;
  return XR_SUCCESS;
}

XrResult Swapchain::Release() {
  if (acquired_.empty() || !oldestWaited_) return XR_ERROR_CALL_ORDER_INVALID;
  released_ = acquired_.front();
  acquired_.pop_front();
  oldestWaited_ = false;
  return XR_SUCCESS;
}

bool Swapchain::ReadShown(const XrRect2Di& rect, uint32_t layer, std::vector<uint8_t>* rgba) {
  if (released_ < 0) return false;
  if (!owner_->Device().ReadBack(images_[size_t(released_)].image, layer, rect, &texels_)) return false;
  const FormatRow* format = FindFormat(info_.format);
  const auto& encode = LinearToSrgb();
  rgba->resize(texels_.size());
  for (size_t i = 0; i + 3 < texels_.size(); i += 4) {
    uint8_t r = texels_[i + (format->blueFirst ? 2 : 0)], g = texels_[i + 1], b = texels_[i + (format->blueFirst ? 0 : 2)];
    if (!format->srgb) {
      r = encode[r];
      g = encode[g];
      b = encode[b];
    }
    (*rgba)[i] = r;
    (*rgba)[i + 1] = g;
    (*rgba)[i + 2] = b;
    (*rgba)[i + 3] = texels_[i + 3];
  }
  return true;
}

namespace {

XRAPI_ATTR XrResult XRAPI_CALL EnumerateSwapchainFormats(XrSession handle, uint32_t capacity, uint32_t* count,
                                                        int64_t* out) {
  Lock lock(RuntimeLock());
  if (!Find<Session>(handle)) return XR_ERROR_HANDLE_INVALID;
  return FillArray<int64_t>(capacity, count, out, SwapchainFormats());
}

XrResult CheckCreateInfo(const XrSwapchainCreateInfo& info) {
  constexpr XrSwapchainCreateFlags kKnownFlags =
      XR_SWAPCHAIN_CREATE_PROTECTED_CONTENT_BIT | XR_SWAPCHAIN_CREATE_STATIC_IMAGE_BIT;
  if (info.createFlags & ~kKnownFlags) return XR_ERROR_VALIDATION_FAILURE;
  if (info.createFlags & XR_SWAPCHAIN_CREATE_PROTECTED_CONTENT_BIT) return XR_ERROR_FEATURE_UNSUPPORTED;
  if (!FindFormat(info.format)) return XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED;
  // Colour formats only: a depth attachment cannot be one.
  if (info.usageFlags & XR_SWAPCHAIN_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT) return XR_ERROR_FEATURE_UNSUPPORTED;
  if (info.faceCount == 6) return XR_ERROR_FEATURE_UNSUPPORTED;   // no cube maps
  if (info.faceCount != 1 || info.arraySize == 0 || info.sampleCount == 0 || info.mipCount == 0 || info.width == 0 ||
      info.height == 0)
    return XR_ERROR_VALIDATION_FAILURE;
  if (info.sampleCount > 1) return XR_ERROR_FEATURE_UNSUPPORTED;
  if (info.width > kMaxImageSide || info.height > kMaxImageSide || info.mipCount > MipLevelsFor(info.width, info.height))
    return XR_ERROR_VALIDATION_FAILURE;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateSwapchain(XrSession handle, const XrSwapchainCreateInfo* info, XrSwapchain* out) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_SWAPCHAIN_CREATE_INFO) || !out) return XR_ERROR_VALIDATION_FAILURE;
  if (XrResult r = CheckCreateInfo(*info); r != XR_SUCCESS) return r;
  auto swapchain = std::make_unique<Swapchain>(session, *info);
  if (XrResult r = swapchain->Build(); r != XR_SUCCESS) return r;
  Adopt(session->Swapchains(), std::move(swapchain), out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroySwapchain(XrSwapchain handle) {
  Lock lock(RuntimeLock());
  Swapchain* swapchain = Find<Swapchain>(handle);
  if (!swapchain) return XR_ERROR_HANDLE_INVALID;
  Drop(swapchain->Owner()->Swapchains(), swapchain);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EnumerateSwapchainImages(XrSwapchain handle, uint32_t capacity, uint32_t* count,
                                                       XrSwapchainImageBaseHeader* out) {
  Lock lock(RuntimeLock());
  Swapchain* swapchain = Find<Swapchain>(handle);
  if (!swapchain) return XR_ERROR_HANDLE_INVALID;
  if (!count) return XR_ERROR_VALIDATION_FAILURE;
  const auto& images = swapchain->Images();
  *count = static_cast<uint32_t>(images.size());
  if (capacity == 0) return XR_SUCCESS;
  if (capacity < images.size()) return XR_ERROR_SIZE_INSUFFICIENT;
  if (!out) return XR_ERROR_VALIDATION_FAILURE;
  auto* vulkanImages = reinterpret_cast<XrSwapchainImageVulkan2KHR*>(out);
  if (!AllHaveType(vulkanImages, static_cast<uint32_t>(images.size()), XR_TYPE_SWAPCHAIN_IMAGE_VULKAN2_KHR))
    return XR_ERROR_VALIDATION_FAILURE;
  for (size_t i = 0; i < images.size(); ++i) vulkanImages[i].image = images[i].image;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL AcquireSwapchainImage(XrSwapchain handle, const XrSwapchainImageAcquireInfo* info,
                                                    uint32_t* index) {
  Lock lock(RuntimeLock());
  Swapchain* swapchain = Find<Swapchain>(handle);
  if (!swapchain) return XR_ERROR_HANDLE_INVALID;
  if ((info && info->type != XR_TYPE_SWAPCHAIN_IMAGE_ACQUIRE_INFO) || !index) return XR_ERROR_VALIDATION_FAILURE;
  return swapchain->Acquire(index);
}

XRAPI_ATTR XrResult XRAPI_CALL WaitSwapchainImage(XrSwapchain handle, const XrSwapchainImageWaitInfo* info) {
  Lock lock(RuntimeLock());
  Swapchain* swapchain = Find<Swapchain>(handle);
  if (!swapchain) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO)) return XR_ERROR_VALIDATION_FAILURE;
  return swapchain->Wait();
}

XRAPI_ATTR XrResult XRAPI_CALL ReleaseSwapchainImage(XrSwapchain handle, const XrSwapchainImageReleaseInfo* info) {
  Lock lock(RuntimeLock());
  Swapchain* swapchain = Find<Swapchain>(handle);
  if (!swapchain) return XR_ERROR_HANDLE_INVALID;
  if (info && info->type != XR_TYPE_SWAPCHAIN_IMAGE_RELEASE_INFO) return XR_ERROR_VALIDATION_FAILURE;
  return swapchain->Release();
}

const EntryPoint kEntryPoints[] = {
    XRRT_ENTRY(EnumerateSwapchainFormats), XRRT_ENTRY(CreateSwapchain),       XRRT_ENTRY(DestroySwapchain),
    XRRT_ENTRY(EnumerateSwapchainImages),  XRRT_ENTRY(AcquireSwapchainImage), XRRT_ENTRY(WaitSwapchainImage),
    XRRT_ENTRY(ReleaseSwapchainImage),
};

}  // namespace

std::span<const EntryPoint> SwapchainEntryPoints() { return kEntryPoints; }

}  // namespace simhmd::openxr
