/*
 * Brings up the Vulkan instance, picks one GPU and one queue family on it, creates the device with
 * its helpers, and takes them all down again. Create runs Init, and a step that fails there
 * returns false with a message and leaves the destructor to release whatever already exists.
 * Buffers and images draw their memory from memory_, so they have to be gone before it is, and
 * memory_ before the device. Handles the GPU may still use wait in garbage_ under a submission
 * serial until CollectGarbage finds that serial completed. RunNow relies on the same path to free
 * its command buffer.
 */
#include "gpu/impl/VulkanCore.h"

#include <algorithm>
#include <cstring>

#include "gpu/impl/Diagnostics.h"
#include "gpu/impl/ImageUse.h"
#include "gpu/impl/UploadRing.h"
#include "gpu/Gpu.h"
#include "gpu/VulkanInterop.h"

namespace gpu {

namespace {

const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                   VkDebugUtilsMessageTypeFlagsEXT,
                                                   const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
  // The severity bits grow with importance (info 0x10, warning 0x100, error 0x1000), so one
  // comparison keeps warnings and errors and drops the rest.
  if (severity >= VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT && data && data->pMessage)
    diag::RecordValidationMessage(data->pMessage);
  // VK_FALSE lets the Vulkan call that raised the message carry on; VK_TRUE would make it fail.
  return VK_FALSE;
}

// Asks twice, first for the count and then for the entries. With no layers installed the vector is
// empty and the answer is false.
bool HasLayer(const char* name) {
  uint32_t n = 0;
  vkEnumerateInstanceLayerProperties(&n, nullptr);
  std::vector<VkLayerProperties> layers(n);
  vkEnumerateInstanceLayerProperties(&n, layers.data());
  return std::any_of(layers.begin(), layers.end(), [&](const auto& l) { return std::strcmp(l.layerName, name) == 0; });
}

// The null layer name limits the answer to extensions of the Vulkan implementation and of
// implicitly enabled layers; those that only an explicit layer offers are not found here.
bool HasInstanceExtension(const char* name) {
  uint32_t n = 0;
  vkEnumerateInstanceExtensionProperties(nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> extensions(n);
  vkEnumerateInstanceExtensionProperties(nullptr, &n, extensions.data());
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const auto& e) { return std::strcmp(e.extensionName, name) == 0; });
}

bool HasDeviceExtension(VkPhysicalDevice pd, const char* name) {
  uint32_t n = 0;
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, nullptr);
  std::vector<VkExtensionProperties> ext(n);
  vkEnumerateDeviceExtensionProperties(pd, nullptr, &n, ext.data());
  return std::any_of(ext.begin(), ext.end(), [&](const auto& e) { return std::strcmp(e.extensionName, name) == 0; });
}

// A higher rank is preferred. Even the 0 for an unknown type beats the -1 that Init starts from,
// so such a device is still taken when it is the only one that fits.
int DeviceRank(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      return 4;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      return 3;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
      return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// The constructor is private, which rules out std::make_shared. When Init fails, dropping the
// pointer runs the destructor on a half-built core, so handles must stay null until they are
// really made. The error pointer must not be null, since Init writes through it unchecked.
std::shared_ptr<VulkanCore> VulkanCore::Create(const CoreOptions& options, std::string* error) {
  std::shared_ptr<VulkanCore> core(new VulkanCore());
  if (!core->Init(options, error)) return nullptr;
  return core;
}

// The steps depend on each other in this order: instance, messenger, choice of GPU, device,
// memory, then the timeline and command pool that the placeholders are filled through.
bool VulkanCore::Init(const CoreOptions& options, std::string* error) {
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "Vell";
  app.apiVersion = VK_API_VERSION_1_3;
  std::vector<const char*> extensions = options.instanceExtensions;
  std::vector<const char*> layers;
  const bool validation = diag::ValidationRequested();
  // A layer can also be active without being listed: Wine's Vulkan hides the
  // host's layers from the program, yet one named in the host's
  // VK_INSTANCE_LAYERS runs and reports through our messenger all the same.
  bool listen = false;
  if (validation) {
    if (HasLayer(kValidationLayer)) {
      layers.push_back(kValidationLayer);
    } else {
      diag::Report(
          "validation requested but VK_LAYER_KHRONOS_validation is not installed; only a layer "
          "enabled from outside (VK_INSTANCE_LAYERS) reports");
    }
    // A listed validation layer brings the debug utils extension with it. Without the layer the
    // extension has to be looked up, because asking for one that is absent makes instance creation
    // fail.
    listen = !layers.empty() || HasInstanceExtension(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    if (listen) extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  }
  VkInstanceCreateInfo ici{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  ici.pApplicationInfo = &app;
  ici.enabledLayerCount = static_cast<uint32_t>(layers.size());
  ici.ppEnabledLayerNames = layers.data();
  ici.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
  ici.ppEnabledExtensionNames = extensions.data();
  VkDebugUtilsMessengerCreateInfoEXT mci{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  mci.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  // Performance warnings too: best practices speak through them.
  mci.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                    VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
  mci.pfnUserCallback = OnValidationMessage;
  if (listen) ici.pNext = &mci;  // also catches messages from instance creation itself
  VkResult r =
      options.creator ? options.creator->CreateInstance(ici, &instance) : vkCreateInstance(&ici, nullptr, &instance);
  if (r != VK_SUCCESS) {
    // The handle is undefined after a failed call, and the destructor would destroy anything that
    // is not null.
    instance = VK_NULL_HANDLE;
    *error = "cannot create a Vulkan 1.3 instance (VkResult " + std::to_string(r) + ")";
    return false;
  }
  if (listen) {
    // Extension functions are fetched through the instance. If this one is missing, the core
    // simply runs without a messenger.
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkCreateDebugUtilsMessengerEXT"));
    if (create) create(instance, &mci, nullptr, &messenger_);
  }

  uint32_t count = 0;
  vkEnumeratePhysicalDevices(instance, &count, nullptr);
  std::vector<VkPhysicalDevice> devices(count);
  vkEnumeratePhysicalDevices(instance, &count, devices.data());
  if (options.creator) {
    // A runtime that shares the device drives exactly one GPU; no other will do.
    const VkPhysicalDevice named = options.creator->PhysicalDevice(instance);
    if (!named) {
      *error = "the headset runtime names no Vulkan device";
      return false;
    }
    // The loop below still tests this single device, so a runtime's GPU that lacks a required
    // feature ends in the same error as having no suitable GPU.
    devices.assign(1, named);
  }
  int bestRank = -1;
  for (VkPhysicalDevice pd : devices) {
    VkPhysicalDeviceProperties p;
    vkGetPhysicalDeviceProperties(pd, &p);
    // This test has to come before the feature query, because the Vulkan 1.2 and 1.3 feature
    // structures chained there are only defined for devices of those versions.
    if (p.apiVersion < VK_API_VERSION_1_3) continue;
    if (!HasDeviceExtension(pd, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME)) continue;
    if (options.presentation && !HasDeviceExtension(pd, VK_KHR_SWAPCHAIN_EXTENSION_NAME)) continue;
    VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
    f13.pNext = &f12;
    VkPhysicalDeviceFeatures2 f2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    f2.pNext = &f13;
    vkGetPhysicalDeviceFeatures2(pd, &f2);
    // These four features are switched on unconditionally at device creation, which would fail on
    // a GPU without them.
    if (!f13.dynamicRendering || !f13.synchronization2 || !f13.maintenance4 || !f12.timelineSemaphore) continue;
    uint32_t qn = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(pd, &qn, nullptr);
    std::vector<VkQueueFamilyProperties> qp(qn);
    vkGetPhysicalDeviceQueueFamilyProperties(pd, &qn, qp.data());
    for (uint32_t q = 0; q < qn; ++q) {
      const VkQueueFlags need = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
      // One family has to do both graphics and compute, as the core uses a single queue for all
      // its work.
      if ((qp[q].queueFlags & need) != need) continue;
      // The strict comparison keeps the first of equals. An integrated GPU (3) followed by two
      // discrete ones (4, 4) gives way to the first discrete one, and the second changes nothing
      // because 4 > 4 is false.
      if (DeviceRank(p.deviceType) > bestRank) {
        bestRank = DeviceRank(p.deviceType);
        physical = pd;
        queueFamily = q;
        properties = p;
      }
      // Only the first suitable family of a device counts, whether or not the device won.
      break;
    }
  }
  if (!physical) {
    *error =
        "no Vulkan 1.3 device with dynamic rendering, synchronization2, maintenance4, timeline semaphores and push "
        "descriptors";
    return false;
  }
  vkGetPhysicalDeviceMemoryProperties(physical, &memoryProperties);
  VkPhysicalDevicePushDescriptorPropertiesKHR push{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PUSH_DESCRIPTOR_PROPERTIES_KHR};
  VkPhysicalDeviceMaintenance3Properties maintenance3{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES};
  // Both structures hang on one query, so a single call fills the push descriptor limit and the
  // allocation limit.
  push.pNext = &maintenance3;
  VkPhysicalDeviceProperties2 p2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
  p2.pNext = &push;
  vkGetPhysicalDeviceProperties2(physical, &p2);
  maxPushDescriptors = push.maxPushDescriptors;
  maxAllocationBytes = maintenance3.maxMemoryAllocationSize;

  VkPhysicalDeviceVulkan13Features have13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  VkPhysicalDeviceFeatures2 have{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  have.pNext = &have13;
  // Asked again for the chosen GPU, because the answers gathered in the loop were local to each
  // pass and may belong to another device.
  vkGetPhysicalDeviceFeatures2(physical, &have);
  // Optional features: each makes a Direct3D behaviour exact where present
  // (out-of-range writes discarded, depth clip off, wireframe, geometry stage).
  VkPhysicalDeviceFeatures& f = enabledFeatures;
  // f refers to the member enabledFeatures, so what is copied here is both requested from the
  // device and remembered for later checks. Requesting a feature the GPU does not report would
  // make device creation fail, hence the copying instead of plain VK_TRUE.
  f.robustBufferAccess = have.features.robustBufferAccess;
  f.geometryShader = have.features.geometryShader;
  f.depthClamp = have.features.depthClamp;
  f.fillModeNonSolid = have.features.fillModeNonSolid;
  f.samplerAnisotropy = have.features.samplerAnisotropy;
  f.shaderStorageImageWriteWithoutFormat = have.features.shaderStorageImageWriteWithoutFormat;
  f.shaderStorageImageReadWithoutFormat = have.features.shaderStorageImageReadWithoutFormat;
  VkPhysicalDeviceVulkan13Features f13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  f13.dynamicRendering = VK_TRUE;
  f13.synchronization2 = VK_TRUE;
  f13.maintenance4 = VK_TRUE;  // the compiler's SPIR-V declares group sizes with LocalSizeId
  f13.robustImageAccess = have13.robustImageAccess;
  VkPhysicalDeviceVulkan12Features f12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES};
  f12.timelineSemaphore = VK_TRUE;  // numbers the submissions
  f13.pNext = &f12;
  VkPhysicalDeviceFeatures2 want{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  want.pNext = &f13;
  // The features travel in the pNext chain as VkPhysicalDeviceFeatures2, so pEnabledFeatures in
  // the device create info has to stay null.
  want.features = f;

  float priority = 1.0f;
  VkDeviceQueueCreateInfo qci{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  qci.queueFamilyIndex = queueFamily;
  qci.queueCount = 1;
  qci.pQueuePriorities = &priority;
  std::vector<const char*> deviceExtensions = {VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME};
  if (options.presentation) deviceExtensions.push_back(VK_KHR_SWAPCHAIN_EXTENSION_NAME);
  VkDeviceCreateInfo dci{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  dci.pNext = &want;
  dci.queueCreateInfoCount = 1;
  dci.pQueueCreateInfos = &qci;
  dci.enabledExtensionCount = static_cast<uint32_t>(deviceExtensions.size());
  dci.ppEnabledExtensionNames = deviceExtensions.data();
  r = options.creator ? options.creator->CreateDevice(physical, dci, &device)
                      : vkCreateDevice(physical, &dci, nullptr, &device);
  if (r != VK_SUCCESS) {
    // A null device makes the destructor skip everything that was to live on it and go straight to
    // the messenger and the instance.
    device = VK_NULL_HANDLE;
    *error = "cannot create the Vulkan device (VkResult " + std::to_string(r) + ")";
    return false;
  }
  vkGetDeviceQueue(device, queueFamily, 0, &queue);
  // The memory source comes first because DeviceMemory is constructed from a reference to it.
  memorySource_ = std::make_unique<VulkanMemorySource>(device);
  memory_ = std::make_unique<DeviceMemory>(*memorySource_, memoryProperties);
  cmdPushDescriptorSet =
      reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(vkGetDeviceProcAddr(device, "vkCmdPushDescriptorSetKHR"));

  // Tried in order of preference, and the first format usable as a depth attachment wins. A GPU
  // without D24S8 but with D32S8 gets the latter; the last candidate has no stencil. If none fits,
  // depthFormat stays VK_FORMAT_UNDEFINED and Init carries on.
  for (VkFormat candidate : {VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_D32_SFLOAT}) {
    if (FormatSupports(candidate, VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)) {
      depthFormat = candidate;
      break;
    }
  }

  VkCommandPoolCreateInfo pci{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pci.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  pci.queueFamilyIndex = queueFamily;
  ring = std::make_unique<UploadRing>(this);
  // The short-circuit order matters: CreatePlaceholders records from uploadPool_ and submits
  // through the timeline, so both must exist before it runs.
  if (!cmdPushDescriptorSet || !timeline.Init(device, queue) ||
      vkCreateCommandPool(device, &pci, nullptr, &uploadPool_) != VK_SUCCESS || !CreatePlaceholders()) {
    *error = "cannot set up the Vulkan device's basic objects";
    return false;
  }
  return true;
}

bool VulkanCore::CreatePlaceholders() {
  // The default use, PerFrame, guarantees a mapped pointer on success, which the memset below
  // needs.
  if (!CreateBuffer(
          65536,
          VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT,
          &dummyBuffer))
    return false;
  std::memset(dummyBuffer.mapped, 0, 65536);

  VkImageCreateInfo ici{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  ici.imageType = VK_IMAGE_TYPE_2D;
  ici.format = VK_FORMAT_R32G32B32A32_SFLOAT;
  ici.extent = {1, 1, 1};
  ici.mipLevels = 1;
  ici.arrayLayers = 1;
  ici.samples = VK_SAMPLE_COUNT_1_BIT;
  ici.tiling = VK_IMAGE_TILING_OPTIMAL;
  ici.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (!CreateImage(ici, &dummyTexture)) return false;
  // The storage image reuses the same description with another usage; two images are needed
  // because each is created only for the way it is bound.
  ici.usage = VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  if (!CreateImage(ici, &dummyStorage)) return false;
  VkImageViewCreateInfo vci{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
  vci.format = ici.format;
  vci.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
  vci.image = dummyTexture.image;
  if (vkCreateImageView(device, &vci, nullptr, &dummyTextureView) != VK_SUCCESS) return false;
  vci.image = dummyStorage.image;
  if (vkCreateImageView(device, &vci, nullptr, &dummyStorageView) != VK_SUCCESS) return false;
  VkSamplerCreateInfo sci{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
  sci.maxLod = VK_LOD_CLAMP_NONE;
  if (vkCreateSampler(device, &sci, nullptr, &dummySampler) != VK_SUCCESS) return false;

  // Empty slots read zeros, as unbound resources do in Direct3D.
  return RunNow([&](VkCommandBuffer cb) {
    const ImageState cleared{VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_2_CLEAR_BIT,
                             VK_ACCESS_2_TRANSFER_WRITE_BIT, true};
    const ImageState sampled{VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                             VK_PIPELINE_STAGE_2_PRE_RASTERIZATION_SHADERS_BIT |
                                 VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT,
                             VK_ACCESS_2_SHADER_READ_BIT, false};
    VkImage images[2] = {dummyTexture.image, dummyStorage.image};
    const ImageState finals[2] = {sampled, StateFor(ImageUse::Storage)};
    // One array serves both flushes, as the states the images are in before each barrier.
    ImageState states[2];
    VkImageMemoryBarrier2 barriers[2];
    auto flush = [&](const ImageState(&next)[2]) {
      for (int i = 0; i < 2; ++i) {
        Transition(states[i], next[i], &barriers[i]);
        // Transition is given only the two states, so the image and its range are filled in here.
        barriers[i].image = images[i];
        barriers[i].subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
      }
      VkDependencyInfo di{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
      di.imageMemoryBarrierCount = 2;
      di.pImageMemoryBarriers = barriers;
      vkCmdPipelineBarrier2(cb, &di);
    };
    // vkCmdClearColorImage needs the images in the layout named in the call, so they are moved
    // there first and to their binding layouts afterwards.
    flush({cleared, cleared});
    VkClearColorValue zero{};
    VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    for (VkImage image : images)
      vkCmdClearColorImage(cb, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &range);
    flush(finals);
  });
}

VulkanCore::~VulkanCore() {
  if (device) {
    // Nothing below may be destroyed while the GPU still works with it.
    vkDeviceWaitIdle(device);
    // From here on NewestUse names the last submission made, not one still being recorded that
    // will never be submitted.
    commandsPending_ = false;
    // The ring goes before the garbage is emptied, so that anything it retires on its way out is
    // still destroyed while the device lives.
    ring.reset();
    CollectGarbage(true);
    if (dummySampler) vkDestroySampler(device, dummySampler, nullptr);
    if (dummyTextureView) vkDestroyImageView(device, dummyTextureView, nullptr);
    if (dummyStorageView) vkDestroyImageView(device, dummyStorageView, nullptr);
    DestroyImage(&dummyTexture);
    DestroyImage(&dummyStorage);
    DestroyBuffer(&dummyBuffer);
    if (uploadPool_) vkDestroyCommandPool(device, uploadPool_, nullptr);
    memory_.reset();
    timeline.Destroy();
    vkDestroyDevice(device, nullptr);
  }
  // The messenger belongs to the instance, so it can outlive the device and still report what its
  // destruction brings up, but it must go before the instance.
  if (messenger_) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(instance, messenger_, nullptr);
  }
  if (instance) vkDestroyInstance(instance, nullptr);
}

// The caller receives its own reference and has to release it. A null out pointer is ignored.
void VulkanCore::GetOwner(Device** out) const {
  if (!out) return;
  *out = owner;
  if (owner) owner->AddRef();
}

// Looks at optimal tiling only and requires every requested bit: asking for 0x3 where the format
// offers 0x1 gives 0x1, which differs from 0x3, so the answer is false.
bool VulkanCore::FormatSupports(VkFormat format, VkFormatFeatureFlags features) const {
  VkFormatProperties props;
  vkGetPhysicalDeviceFormatProperties(physical, format, &props);
  return (props.optimalTilingFeatures & features) == features;
}

bool VulkanCore::CreateBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VulkanBuffer* out, MemoryUse use) {
  *out = {};
  VkBufferCreateInfo bci{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  bci.size = size;
  // Both transfer usages are added to every buffer, so callers name only the binding uses and can
  // still copy either way.
  bci.usage = usage | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
  if (vkCreateBuffer(device, &bci, nullptr, &out->buffer) != VK_SUCCESS) {
    out->buffer = VK_NULL_HANDLE;
    return false;
  }
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(device, out->buffer, &req);
  // The checks run left to right, so binding happens only with memory in hand. Failure of any of
  // them, including a missing mapping for a use the CPU writes or reads, undoes the buffer and
  // leaves *out empty.
  if (!memory_->Allocate(req, use, ResourceKind::Buffer, &out->memory) ||
      vkBindBufferMemory(device, out->buffer, out->memory.memory, out->memory.offset) != VK_SUCCESS ||
      (use != MemoryUse::DeviceOnly && !out->memory.mapped)) {
    memory_->Free(&out->memory);
    vkDestroyBuffer(device, out->buffer, nullptr);
    *out = {};
    return false;
  }
  out->mapped = out->memory.mapped;
  // This is the size asked for; the allocation behind it may be larger, as req.size includes
  // padding.
  out->size = size;
  return true;
}

// Destroys at once, so the GPU must be finished with the buffer; otherwise the call belongs inside
// Retire. The struct is emptied afterwards, so no stale handle remains.
void VulkanCore::DestroyBuffer(VulkanBuffer* buffer) {
  if (buffer->buffer) vkDestroyBuffer(device, buffer->buffer, nullptr);
  if (memory_) memory_->Free(&buffer->memory);
  *buffer = {};
}

void VulkanCore::MakeVisibleToHost(const VulkanBuffer& buffer) const {
  if (!buffer.memory.needsInvalidate) return;
  // The range must cover whole atoms of nonCoherentAtomSize.
  const VkDeviceSize atom = std::max<VkDeviceSize>(properties.limits.nonCoherentAtomSize, 1);
  VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
  range.memory = buffer.memory.memory;
  // Rounds the slice's start down to an atom: with an atom of 64 and an offset of 100, 100 / 64 *
  // 64 gives 64. The range then runs to the end of the mapping, so its end needs no rounding. The
  // GPU must have finished writing before this is called.
  range.offset = buffer.memory.offset / atom * atom;
  range.size = VK_WHOLE_SIZE;
  vkInvalidateMappedMemoryRanges(device, 1, &range);
}

// Unlike CreateBuffer, this passes the usage on unchanged, so a caller that wants to copy or clear
// must ask for the transfer bits itself. The memory is device-only and not meant for mapping.
bool VulkanCore::CreateImage(const VkImageCreateInfo& info, VulkanImage* out) {
  *out = {};
  if (vkCreateImage(device, &info, nullptr, &out->image) != VK_SUCCESS) {
    out->image = VK_NULL_HANDLE;
    return false;
  }
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(device, out->image, &req);
  if (!memory_->Allocate(req, MemoryUse::DeviceOnly, ResourceKind::Image, &out->memory) ||
      vkBindImageMemory(device, out->image, out->memory.memory, out->memory.offset) != VK_SUCCESS) {
    memory_->Free(&out->memory);
    vkDestroyImage(device, out->image, nullptr);
    *out = {};
    return false;
  }
  return true;
}

void VulkanCore::DestroyImage(VulkanImage* image) {
  if (image->image) vkDestroyImage(device, image->image, nullptr);
  if (memory_) memory_->Free(&image->memory);
  *image = {};
}

bool VulkanCore::RunNow(const std::function<void(VkCommandBuffer)>& record) {
  if (lost) return false;
  VkCommandBufferAllocateInfo ai{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  ai.commandPool = uploadPool_;
  ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  ai.commandBufferCount = 1;
  VkCommandBuffer cb = VK_NULL_HANDLE;
  if (vkAllocateCommandBuffers(device, &ai, &cb) != VK_SUCCESS) return false;
  VkCommandBufferBeginInfo bi{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(cb, &bi);
  // The callback runs before RunNow returns, so it may capture the caller's locals by reference.
  record(cb);
  vkEndCommandBuffer(cb);
  const Serial serial = timeline.Submit(cb, VK_NULL_HANDLE, VK_PIPELINE_STAGE_2_NONE, VK_NULL_HANDLE);
  // A zero serial means the submission failed. The buffer never reached the GPU and can be freed
  // at once, and lost stays set so that later calls give up at the top.
  if (!serial) {
    vkFreeCommandBuffers(device, uploadPool_, 1, &cb);
    lost = true;
    diag::Report("the GPU queue failed; further work is dropped");
    return false;
  }
  VkDevice d = device;
  VkCommandPool pool = uploadPool_;
  // Freeing has to wait until the GPU has executed the buffer. The handles are captured by value,
  // and the pool outlives the callback because the destructor empties the garbage before
  // destroying the pool.
  RetireAfter(serial, [d, pool, cb] { vkFreeCommandBuffers(d, pool, 1, &cb); });
  return true;
}

// With submission 7 made last and commands pending for 8, the callback waits for 8; with nothing
// pending it waits for 7.
void VulkanCore::Retire(std::function<void()> destroy) { RetireAfter(NewestUse(), std::move(destroy)); }

// The callback may run inside this very call, so the caller must be finished with the handle
// beforehand.
void VulkanCore::RetireAfter(Serial serial, std::function<void()> destroy) {
  if (timeline.IsComplete(serial))
    destroy();
  else
    garbage_.push_back({serial, std::move(destroy)});
}

void VulkanCore::CollectGarbage(bool all) {
  const Serial done = all ? UINT64_MAX : timeline.Completed();
  // Entries are in submission order, so the first unfinished one ends the search: with serials 5,
  // 6 and 8 and 6 completed, the first two go and 8 stays. For all, the limit is the largest
  // serial possible, so none is left.
  while (!garbage_.empty() && garbage_.front().serial <= done) {
    // The entry is taken off the list before its callback runs, so a callback that retires
    // something else cannot disturb the entry being handled.
    std::function<void()> destroy = std::move(garbage_.front().destroy);
    garbage_.pop_front();
    destroy();
  }
}

}  // namespace gpu
