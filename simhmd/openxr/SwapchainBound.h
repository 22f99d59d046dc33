// The largest swapchain the runtime offers: what the GPU the headset hangs on
// (the first Vulkan device the system lists) can make and render into. The
// application asks before it has a Vulkan instance of its own, so the runtime
// looks at the device itself, once per instance.
#pragma once

#include <cstdint>
#include <string>

namespace xrrt {

// What bounds an image on one device.
struct DeviceImageLimits {
  uint32_t maxSide = 0;            // image, framebuffer and viewport sides
  uint64_t maxAllocation = 0;      // one allocation's bytes; 0: no limit known
  uint64_t deviceLocalHeap = 0;    // the largest device-local heap's bytes; 0: none known
};

struct SwapchainBound {
  bool probed = false;   // false: no device found; the bound is the format's own
  std::string deviceName;
  uint32_t maxSide = 0;
};

// The largest square side whose swapchain (every image, with every mip
// level, of the widest offered format) fits `limits`.
uint32_t LargestSwapchainSide(const DeviceImageLimits& limits);

SwapchainBound ProbeSwapchainBound();

}  // namespace xrrt
