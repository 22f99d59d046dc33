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

class Swapchain : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::Swapchain;
  static constexpr const char* kTypeName = "XrSwapchain";
  Swapchain(Session* owner, const XrSwapchainCreateInfo& info);
  ~Swapchain() override;

  // Makes the images; on failure the swapchain holds none, and *why says why.
  XrResult Build(std::string* why);

  Session* Owner() const { return owner_; }
  const XrSwapchainCreateInfo& Info() const { return info_; }
  const std::vector<VulkanDevice::Image>& Images() const { return images_; }

  // The order the images go through; a refusal says why in *why.
  XrResult Acquire(uint32_t* index, const char** why);
  XrResult Wait(const char** why);
  XrResult Release(const char** why);
  bool HasReleased() const { return released_ >= 0; }

  // The last released image's `rect` of layer `layer` as the headset shows it,
  // in RGBA bytes as an sRGB picture stores them.
  bool ReadShown(const XrRect2Di& rect, uint32_t layer, std::vector<uint8_t>* rgba);

 private:
  Session* owner_;
  XrSwapchainCreateInfo info_;
  std::vector<VulkanDevice::Image> images_;
  std::vector<bool> prepared_;     // moved to the attachment layout yet
  std::deque<uint32_t> acquired_;  // oldest first
  bool oldestWaited_ = false;
  uint32_t nextImage_ = 0;
  int64_t released_ = -1;
  std::vector<uint8_t> texels_;
};

constexpr uint32_t kImagesPerSwapchain = 3;  // one for a static image

// Swapchain formats, the runtime's preferred first.
std::span<const int64_t> SwapchainFormats();
bool IsSwapchainFormat(int64_t format);
// A full mip chain's levels.
uint32_t MipLevelsFor(uint32_t width, uint32_t height);

}  // namespace simhmd::openxr
