/*
 * Makes a swapchain's images on the session's Vulkan device, hands them out in a ring and reads
 * the last released one back as sRGB bytes. One format table decides what is offered, which images
 * are depth, and how bytes become a picture. Build has to succeed before the first Acquire; after
 * that Acquire, Wait and Release share the queue of acquired images and the flag for its oldest
 * entry, and Release sets the index that ReadShown reads from.
 */
#include "simhmd/openxr/Swapchain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/Log.h"

#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/Session.h"

namespace simhmd::openxr {
namespace {

// What each offered format means to the compositor. An sRGB format's bytes
// are already what an sRGB picture stores; a UNORM format holds linear values,
// which the headset shows as such, so they are encoded for the picture. Depth
// formats carry the distance the compositor reprojects with.
struct FormatRow {
  VkFormat format;
  // The bytes lie as B, G, R, A, so ReadShown swaps the first and third.
  bool blueFirst;
  bool srgb;
  // Exactly kColour marks a colour format; the depth tests look at the depth bit, so that combined
  // depth and stencil formats count too.
  VkImageAspectFlags aspects;
};

constexpr VkImageAspectFlags kColour = VK_IMAGE_ASPECT_COLOR_BIT;
constexpr VkImageAspectFlags kDepth = VK_IMAGE_ASPECT_DEPTH_BIT;
constexpr VkImageAspectFlags kDepthStencil = VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;

// The order is the order of preference reported to applications, and WidestColourFormat takes the
// first row, so a colour format has to stay on top. A new colour row must also have four one-byte
// channels, as ReadShown steps through texels that way.
constexpr FormatRow kFormats[] = {
    {VK_FORMAT_R8G8B8A8_SRGB, false, true, kColour},
    {VK_FORMAT_B8G8R8A8_SRGB, true, true, kColour},
    {VK_FORMAT_R8G8B8A8_UNORM, false, false, kColour},
    {VK_FORMAT_B8G8R8A8_UNORM, true, false, kColour},
    {VK_FORMAT_D32_SFLOAT, false, false, kDepth},
    {VK_FORMAT_D16_UNORM, false, false, kDepth},
    {VK_FORMAT_D24_UNORM_S8_UINT, false, false, kDepthStencil},
    {VK_FORMAT_D32_SFLOAT_S8_UINT, false, false, kDepthStencil},
};

const FormatRow* FindFormat(int64_t format) {
  for (const FormatRow& row : kFormats)
    if (row.format == format) return &row;
  return nullptr;
}

// Offered on `device`: every colour format, the depth formats it can draw into.
bool Offered(const VulkanDevice& device, const FormatRow& row) {
  return row.aspects == kColour || device.FormatSupports(row.format, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT);
}

// Built on first use and then shared; C++ makes the initialisation of a local static safe across
// threads.
const std::array<uint8_t, 256>& LinearToSrgb() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      double v = i / 255.0;
      // The standard sRGB curve: a short linear piece near black, then a power law. Input 128 is v
      // = 0.502, which gives s = 0.737 and the byte 188. Of the 256 inputs only 0 falls in the
      // linear piece, since 1 / 255 is already 0.0039.
      double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
      t[i] = static_cast<uint8_t>(std::lround(std::clamp(s, 0.0, 1.0) * 255.0));
    }
    return t;
  }();
  return table;
}

}  // namespace

std::vector<int64_t> SwapchainFormats(const VulkanDevice& device) {
  std::vector<int64_t> formats;
  for (const FormatRow& row : kFormats)
    if (Offered(device, row)) formats.push_back(row.format);
  return formats;
}

bool IsSwapchainFormat(const VulkanDevice& device, int64_t format) {
  const FormatRow* row = FindFormat(format);
  // Asks the device as well as the table, so that the answer agrees with the list from
  // SwapchainFormats.
  return row && Offered(device, *row);
}

bool IsDepthFormat(int64_t format) {
  const FormatRow* row = FindFormat(format);
  return row && (row->aspects & VK_IMAGE_ASPECT_DEPTH_BIT);
}

bool ViewFormatFits(int64_t format, int64_t view) {
  const FormatRow* image = FindFormat(format);
  const FormatRow* viewed = FindFormat(view);
  // An sRGB colour image may thus be viewed as UNORM, but a D32 image not as D16. A format outside
  // the table fits nothing, not even itself.
  return image && viewed &&
         (image->format == viewed->format || (image->aspects == kColour && viewed->aspects == kColour));
}

VkFormat WidestColourFormat() { return kFormats[0].format; }

uint32_t MipLevelsFor(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  // Counts the halvings of the longer side down to 1: 1024 x 512 takes ten, so eleven levels with
  // the full-size one.
  for (uint32_t side = std::max(width, height); side > 1; side /= 2) ++levels;
  return levels;
}

Swapchain::Swapchain(Session* owner, const XrSwapchainCreateInfo& info)
    : HandleObject(kKind), owner_(owner), info_(info) {
  // The chain belongs to the application and need not outlive the create call, so the kept copy
  // must not point into it.
  info_.next = nullptr;
}

Swapchain::~Swapchain() {
  VulkanDevice& device = owner_->Device();
  // The queue may still be working on the images, and Vulkan forbids destroying them before it is
  // done. After a failed Build there are none, and the wait is skipped.
  if (!images_.empty()) device.WaitIdle();
  for (VulkanDevice::Image& image : images_) device.DestroyImage(&image);
}

XrResult Swapchain::Build(const XrVulkanSwapchainFormatListCreateInfoKHR* viewFormats, std::string* why) {
  VulkanDevice& device = owner_->Device();
  const RuntimeOptions& options = owner_->Owner()->Options();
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
  // The compositor copies the images out, and hands them out in an
  // attachment layout, which they must be made for; the rest is what the
  // application asked for.
  create.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                 (IsDepth() ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
  if (usage & XR_SWAPCHAIN_USAGE_UNORDERED_ACCESS_BIT) create.usage |= VK_IMAGE_USAGE_STORAGE_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT) create.usage |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_SAMPLED_BIT) create.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
  if (usage & XR_SWAPCHAIN_USAGE_INPUT_ATTACHMENT_BIT_MND) create.usage |= VK_IMAGE_USAGE_INPUT_ATTACHMENT_BIT;

  // A mutable format is granted as asked, except that a strict runtime grants
  // it only for the view formats the application names; the named formats
  // then travel with the image, as Vulkan 1.2 lets them, and bound its views.
  const bool named = viewFormats && viewFormats->viewFormatCount > 0;
  // Declared out here, with formatList, because create.pNext points at them until the last
  // CreateImage call below; inside the `if` they would be gone by then.
  std::vector<VkFormat> listed;
  VkImageFormatListCreateInfo formatList{VK_STRUCTURE_TYPE_IMAGE_FORMAT_LIST_CREATE_INFO};
  if (usage & XR_SWAPCHAIN_USAGE_MUTABLE_FORMAT_BIT) {
    mutable_ = named || !options.strictSwapchains;
    if (named && device.InstanceApiVersion() >= VK_API_VERSION_1_2) {
      listed.assign(viewFormats->viewFormats, viewFormats->viewFormats + viewFormats->viewFormatCount);
      // The list bounds the formats of all views, so without this the image could not be viewed in
      // its own format.
      if (std::find(listed.begin(), listed.end(), create.format) == listed.end()) listed.push_back(create.format);
      formatList.viewFormatCount = static_cast<uint32_t>(listed.size());
      formatList.pViewFormats = listed.data();
      create.pNext = &formatList;
    }
  }
  if (mutable_) create.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
  if ((usage & XR_SWAPCHAIN_USAGE_UNORDERED_ACCESS_BIT) &&
      !device.FormatSupports(create.format, VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT)) {
    // Storage through a view of another format (an sRGB image written as
    // UNORM) needs extended usage, which Vulkan has from 1.1 on.
    bool viaOtherFormat = mutable_ && device.InstanceApiVersion() >= VK_API_VERSION_1_1;
    if (!viaOtherFormat) {
      *why = "the device cannot store to this format, and no view of another format was granted on Vulkan 1.1";
      return XR_ERROR_FEATURE_UNSUPPORTED;
    }
    create.flags |= VK_IMAGE_CREATE_EXTENDED_USAGE_BIT;
  }
  uint32_t count = (info_.createFlags & XR_SWAPCHAIN_CREATE_STATIC_IMAGE_BIT) ? 1 : kImagesPerSwapchain;
  for (uint32_t i = 0; i < count; ++i) {
    VulkanDevice::Image image;
    if (!device.CreateImage(create, &image)) {
      char line[160];
      std::snprintf(line, sizeof line, "cannot make a %ux%u swapchain image of format %lld on the application's device",
                    info_.width, info_.height, static_cast<long long>(info_.format));
      platform::Log("hmd", platform::LogLevel::Error, "%s", line);
      *why = line;
      // Destroyed without waiting for the device, as none of them has been handed out yet.
      // Clearing the list keeps the destructor from destroying them again.
      for (VulkanDevice::Image& made : images_) device.DestroyImage(&made);
      images_.clear();
      return XR_ERROR_RUNTIME_FAILURE;
    }
    images_.push_back(image);
  }
  // New images are in the UNDEFINED layout; Acquire moves each one the first time it is handed
  // out.
  prepared_.assign(images_.size(), false);
  return XR_SUCCESS;
}

XrResult Swapchain::Acquire(uint32_t* index, const char** why) {
  // Also catches a swapchain without images (0 >= 0), which would otherwise index an empty list
  // and divide by zero below.
  if (acquired_.size() >= images_.size()) {
    *why = "every image of the swapchain is acquired and not yet released";
    return XR_ERROR_CALL_ORDER_INVALID;
  }
  // A static swapchain is written once and never again.
  if ((info_.createFlags & XR_SWAPCHAIN_CREATE_STATIC_IMAGE_BIT) && released_ >= 0) {
    *why = "the static swapchain's one image was released already";
    return XR_ERROR_CALL_ORDER_INVALID;
  }
  uint32_t image = nextImage_;
  if (!prepared_[image]) {
    const FormatRow* format = FindFormat(info_.format);
    const VkImageLayout layout =
        IsDepth() ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    if (!owner_->Device().PrepareForFirstUse(images_[image].image, format->aspects, info_.arraySize, layout)) {
      *why = "the image could not be moved to its attachment layout on the application's queue";
      return XR_ERROR_RUNTIME_FAILURE;
    }
    // Set only after the move succeeded. A failed Acquire leaves nextImage_ and the queue alone,
    // so the next call tries the same image again.
    prepared_[image] = true;
  }
  acquired_.push_back(image);
  // With three images the indices run 0, 1, 2, 0. Since images are released oldest first, the next
  // index is never one still acquired, as long as the count check above lets the call through.
  nextImage_ = (nextImage_ + 1) % images_.size();
  *index = image;
  return XR_SUCCESS;
}

XrResult Swapchain::Wait(const char** why) {
  // One flag is enough for any number of acquired images, because only the oldest can be waited
  // for; Release clears it, and the next in line becomes the oldest.
  if (acquired_.empty() || oldestWaited_) {
    *why = acquired_.empty() ? "no image is acquired" : "the oldest acquired image was waited for already";
    return XR_ERROR_CALL_ORDER_INVALID;
  }
  // The compositor is done with an image when xrEndFrame returns: never a wait.
  oldestWaited_ = true;
  return XR_SUCCESS;
}

XrResult Swapchain::Release(const char** why) {
  if (acquired_.empty() || !oldestWaited_) {
    *why = acquired_.empty() ? "no image is acquired" : "the oldest acquired image was not waited for";
    return XR_ERROR_CALL_ORDER_INVALID;
  }
  // With 0 and 1 acquired, a wait and a release make 0 the shown image while 1 stays with the
  // application, to be waited for in turn.
  released_ = acquired_.front();
  acquired_.pop_front();
  oldestWaited_ = false;
  return XR_SUCCESS;
}

bool Swapchain::ReadShown(const XrRect2Di& rect, uint32_t layer, std::vector<uint8_t>* rgba) {
  // Nothing has been released yet, so there is no picture, and *rgba is left untouched.
  if (released_ < 0) return false;
  if (!owner_->Device().ReadBack(images_[size_t(released_)].image, layer, rect, &texels_)) return false;
  const FormatRow* format = FindFormat(info_.format);
  const auto& encode = LinearToSrgb();
  rgba->resize(texels_.size());
  // The bound i + 3 keeps the last step inside the buffer even if its size is no multiple of four.
  for (size_t i = 0; i + 3 < texels_.size(); i += 4) {
    // In a blue-first image the bytes 10, 20, 30, 255 are read as r = 30, g = 20, b = 10.
    uint8_t r = texels_[i + (format->blueFirst ? 2 : 0)], g = texels_[i + 1],
            b = texels_[i + (format->blueFirst ? 0 : 2)];
    // Alpha is left out on purpose and copied as it is: the sRGB curve applies to colour channels
    // only.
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

}  // namespace simhmd::openxr
