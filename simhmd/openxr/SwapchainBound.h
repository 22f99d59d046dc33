// The largest swapchain the runtime offers: what the GPU the headset hangs on
// (the first Vulkan device the system lists) can make and render into: a side
// within its image, framebuffer and viewport limits, each image with every
// mip level within one allocation, and the swapchain's images together within
// its device-local memory. The application asks before it has a Vulkan
// instance of its own, so the runtime looks at the device itself, once per
// instance.
#pragma once

#include <cstdint>
#include <string>

namespace simhmd::openxr {

struct SwapchainBound {
  bool probed = false;  // false: no device found; the bound is the format's own
  std::string deviceName;
  uint32_t maxSide = 0;
};

SwapchainBound ProbeSwapchainBound();

}  // namespace simhmd::openxr
