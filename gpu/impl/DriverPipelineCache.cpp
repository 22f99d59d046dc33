/*
 * Hands the driver its saved cache data on construction and collects it again on destruction. The
 * constructor derives the file name and key from the device's properties, and the destructor
 * reuses both for saving. The core and its device must outlive this object, because the destructor
 * still calls Vulkan through them.
 */
#include "gpu/impl/DriverPipelineCache.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "gpu/impl/Diagnostics.h"
#include "gpu/impl/DiskCache.h"

namespace gpu {

namespace {

// The header every driver's cache data starts with: its size, version 1,
// vendor, device and the driver's cache UUID.
struct CacheDataHeader {
  uint32_t headerSize;
  uint32_t headerVersion;
  uint32_t vendorID;
  uint32_t deviceID;
  uint8_t uuid[VK_UUID_SIZE];
};
// Four 4-byte fields and a 16-byte UUID: any padding would put the memcpy below out of step with
// the driver's bytes.
static_assert(sizeof(CacheDataHeader) == 32);

bool HeaderNamesDevice(const std::vector<uint8_t>& data, const VkPhysicalDeviceProperties& p) {
  if (data.size() < sizeof(CacheDataHeader)) return false;
  CacheDataHeader h;
  std::memcpy(&h, data.data(), sizeof(h));
  // The header may be longer than this struct, but never longer than the data itself.
  return h.headerSize >= sizeof(CacheDataHeader) && h.headerSize <= data.size() &&
         h.headerVersion == VK_PIPELINE_CACHE_HEADER_VERSION_ONE && h.vendorID == p.vendorID &&
         h.deviceID == p.deviceID && std::memcmp(h.uuid, p.pipelineCacheUUID, VK_UUID_SIZE) == 0;
}

}  // namespace

DriverPipelineCache::DriverPipelineCache(VulkanCore* core) : core_(core) {
  const VkPhysicalDeviceProperties& p = core->properties;
  char name[48];
  std::snprintf(name, sizeof(name), "pipelines-%04x-%04x.bin", p.vendorID, p.deviceID);
  fileName_ = name;
  // Each hash seeds the next. The driver version is in the key but not in the file name, so after
  // a driver update the old file is passed over and its name reused.
  key_ = Fnv1a(&p.vendorID, sizeof(p.vendorID));
  key_ = Fnv1a(&p.deviceID, sizeof(p.deviceID), key_);
  key_ = Fnv1a(&p.driverVersion, sizeof(p.driverVersion), key_);
  key_ = Fnv1a(p.pipelineCacheUUID, VK_UUID_SIZE, key_);

  const DiskCache disk(DiskCache::DefaultFolder());
  std::optional<std::vector<uint8_t>> data = disk.Load(fileName_, CacheKind::PipelineCache, key_);
  if (data && !HeaderNamesDevice(*data, p)) {
    diag::Report("ignoring the cache file " + disk.Folder() + "/" + fileName_ + ": its data names another GPU");
    data.reset();
  }
  VkPipelineCacheCreateInfo ci{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
  if (data) {
    ci.initialDataSize = data->size();
    ci.pInitialData = data->data();
  }
  if (vkCreatePipelineCache(core->device, &ci, nullptr, &cache_) != VK_SUCCESS) {
    cache_ = VK_NULL_HANDLE;
    // The driver refused the data after all: start empty.
    ci.initialDataSize = 0;
    ci.pInitialData = nullptr;
    // Retried only if there was data; without it the first attempt was already an empty cache.
    if (data && vkCreatePipelineCache(core->device, &ci, nullptr, &cache_) != VK_SUCCESS) cache_ = VK_NULL_HANDLE;
  }
  if (cache_ && data) loadedChecksum_ = Fnv1a(data->data(), data->size());
}

DriverPipelineCache::~DriverPipelineCache() {
  if (!cache_) return;
  size_t size = 0;
  std::vector<uint8_t> data;
  // The first call asks for the size only. After a lost device nothing is queried and the file
  // stays as it was.
  if (!core_->lost && vkGetPipelineCacheData(core_->device, cache_, &size, nullptr) == VK_SUCCESS && size > 0) {
    data.resize(size);
    if (vkGetPipelineCacheData(core_->device, cache_, &size, data.data()) == VK_SUCCESS) {
      // The second call may write fewer bytes than announced and sets size to the real number. If
      // the data grew in between, it returns VK_INCOMPLETE and nothing is saved.
      data.resize(size);
      if (Fnv1a(data.data(), data.size()) != loadedChecksum_)
        DiskCache(DiskCache::DefaultFolder()).Save(fileName_, CacheKind::PipelineCache, key_, data.data(), data.size());
    }
  }
  vkDestroyPipelineCache(core_->device, cache_, nullptr);
}

}  // namespace gpu
