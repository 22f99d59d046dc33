// The swap chain over an SDL window: our own R8G8B8A8 back buffer, blitted to
// the window's (BGRA) presentation image on Present. Any surface trouble
// leaves a swap chain whose Present reports failure; nothing here crashes.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

#include <chrono>
#include <memory>
#include <vector>

#include "gpu/impl/DeviceImpl.h"
#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"

namespace gpu {

class SwapChainImpl final : public SwapChain {
 public:
  SwapChainImpl(RefPtr<DeviceImpl> device, void* sdlWindow, VkSurfaceKHR surface);
  ~SwapChainImpl() override;
  // Makes the back buffer; false only when even that cannot be had.
  Result Init(const SwapChainDesc& desc);

  Result GetBuffer(uint32_t index, Texture2D** out) override;
  Result Present(uint32_t syncInterval, uint32_t flags) override;

 private:
  // Made for `syncInterval`: 1 waits for the vertical blank (FIFO), 0 never
  // waits (mailbox or immediate where the surface has one, else FIFO with
  // no present while no image is free).
  bool CreateSwapchain(uint32_t syncInterval);
  void DestroySwapchain();
  void Pace(uint32_t syncInterval);
  static constexpr uint32_t kFramesInFlight = Timeline::kFramesInFlight;

  RefPtr<DeviceImpl> device_;
  std::shared_ptr<VulkanCore> core_;
  void* window_;
  VkSurfaceKHR surface_;
  RefPtr<TextureImpl> backBuffer_;
  VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
  VkExtent2D extent_{};
  std::vector<VkImage> images_;
  std::vector<VkSemaphore> rendered_;  // one per image: the presentation engine owns it until that image returns
  // Per frame in flight: the acquire semaphore, free again once the
  // submission that waited for it (the frame's last) has completed.
  VkSemaphore acquired_[kFramesInFlight] = {};
  bool needsRecreate_ = true;
  uint32_t madeForInterval_ = 1;  // the sync interval the chain's present mode serves
  bool reportedFailure_ = false;
  std::chrono::steady_clock::time_point lastPresent_{};
};

}  // namespace gpu
