// The driver's own pipeline cache (VkPipelineCache), kept between runs in the
// user's cache folder so a second start builds its pipelines from what the
// driver compiled before. One file per GPU model, keyed by the driver's cache
// identity (vendor, device, driver version and its cache UUID): another
// driver's data is never handed to this one. The driver is given only data
// whose envelope checks out (DiskCache) and whose header names this device;
// data the driver still refuses leaves an empty cache and costs nothing else.
#pragma once

#include "gpu/impl/Private.h"

#include <vulkan/vulkan.h>

#include <string>

#include "gpu/impl/VulkanCore.h"

namespace gpu {

class DriverPipelineCache {
 public:
  explicit DriverPipelineCache(VulkanCore* core);
  // Saves what the driver holds when it differs from what was loaded.
  ~DriverPipelineCache();
  DriverPipelineCache(const DriverPipelineCache&) = delete;
  DriverPipelineCache& operator=(const DriverPipelineCache&) = delete;

  // The cache every pipeline creation passes; null when none could be made.
  VkPipelineCache Handle() const { return cache_; }

 private:
  VulkanCore* core_;
  VkPipelineCache cache_ = VK_NULL_HANDLE;
  std::string fileName_;
  uint64_t key_ = 0;
  uint64_t loadedChecksum_ = 0;  // of the data the cache started from; 0 when none
};

}  // namespace gpu
