// Swapchains: images made on the application's VkDevice, acquired, waited for
// and released in the specified order. The image last released is what the
// compositor shows when a layer names the swapchain.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "simhmd/openxr/Handles.h"
#include "simhmd/openxr/VulkanDevice.h"
#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

class Session;

constexpr uint32_t kImagesPerSwapchain = 3;  // one for a static image

// Swapchain formats, the runtime's preferred first: the colour formats, then
// the depth formats `device` can draw depth into.
std::vector<int64_t> SwapchainFormats(const VulkanDevice& device);
bool IsSwapchainFormat(const VulkanDevice& device, int64_t format);
bool IsDepthFormat(int64_t format);
// Whether an image of `format` may be viewed as `view`: its own format, or
// for the colour formats any other (all of one size, so one compatibility
// class).
bool ViewFormatFits(int64_t format, int64_t view);
// The colour format whose texels take the most bytes (all take four).
VkFormat WidestColourFormat();
// A full mip chain's levels.
uint32_t MipLevelsFor(uint32_t width, uint32_t height);

class Swapchain : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::Swapchain;
  static constexpr const char* kTypeName = "XrSwapchain";
  Swapchain(Session* owner, const XrSwapchainCreateInfo& info);
  ~Swapchain() override;

  // Makes the images with the view formats `viewFormats` names (none: the
  // application named none); on failure the swapchain holds none, and *why
  // says why.
  XrResult Build(const XrVulkanSwapchainFormatListCreateInfoKHR* viewFormats, std::string* why);

  Session* Owner() const { return owner_; }
  const XrSwapchainCreateInfo& Info() const { return info_; }
  const std::vector<VulkanDevice::Image>& Images() const { return images_; }

  // The order the images go through; a refusal says why in *why.
  XrResult Acquire(uint32_t* index, const char** why);
  XrResult Wait(const char** why);
  XrResult Release(const char** why);
  bool HasReleased() const { return released_ >= 0; }
  bool IsDepth() const { return IsDepthFormat(info_.format); }
  // Whether its images were made so that views of other formats may be made.
  bool Mutable() const { return mutable_; }

  // The last released image's `rect` of layer `layer` as the headset shows it,
  // in RGBA bytes as an sRGB picture stores them.
  bool ReadShown(const XrRect2Di& rect, uint32_t layer, std::vector<uint8_t>* rgba);

 private:
  Session* owner_;
  XrSwapchainCreateInfo info_;
  std::vector<VulkanDevice::Image> images_;
  bool mutable_ = false;
  std::vector<bool> prepared_;     // moved to the attachment layout yet
  std::deque<uint32_t> acquired_;  // oldest first
  bool oldestWaited_ = false;
  uint32_t nextImage_ = 0;
  int64_t released_ = -1;
  std::vector<uint8_t> texels_;
};

}  // namespace simhmd::openxr
