// A small OpenXR application for the runtime's tests: it goes through the
// real loader to the built runtime (the manifest is set before the first
// instance), makes its Vulkan instance and device through the runtime, and
// records every Vulkan validation message the runtime's work on its device
// causes.
#pragma once

#include <vulkan/vulkan.h>
#define XR_USE_GRAPHICS_API_VULKAN
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <string>
#include <vector>

namespace xrtest {

// The runtime settings a test runs with, set in the environment before the
// instance connects to the headset.
void UseRuntime(const std::vector<std::pair<std::string, std::string>>& settings = {});

class XrTestClient {
 public:
  XrTestClient() = default;
  ~XrTestClient();
  XrTestClient(const XrTestClient&) = delete;
  XrTestClient& operator=(const XrTestClient&) = delete;

  // Instance with XR_KHR_vulkan_enable2 (and `extensions`) and the headset's
  // system.
  XrResult CreateInstance(const std::vector<const char*>& extensions = {});
  // The graphics requirements call, the Vulkan instance and device made
  // through the runtime.
  XrResult CreateVulkan(bool queryRequirements = true);
  XrResult CreateSession();
  // Instance, Vulkan, session and a LOCAL space, each step asserted.
  void Start(const std::vector<const char*>& extensions = {});
  // A reference space of `type` whose origin is the type's own.
  XrResult CreateReferenceSpace(XrReferenceSpaceType type, XrSpace* space) const;
  // xrBeginSession with the stereo view configuration.
  XrResult BeginSession() const;

  // The states announced since the last call, in order.
  std::vector<XrSessionState> PollStates();
  XrSessionState LastState() const { return lastState_; }

  struct Chain {
    XrSwapchain handle = XR_NULL_HANDLE;
    std::vector<VkImage> images;
    uint32_t width = 0, height = 0;
  };
  static constexpr XrSwapchainUsageFlags kClearable =
      XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT;
  // `next` is chained to the create info.
  XrResult CreateChain(int64_t format, uint32_t width, uint32_t height, Chain* chain,
                       XrSwapchainUsageFlags usage = kClearable, uint32_t mipCount = 1, const void* next = nullptr);
  // Acquires, waits, fills with `rgba` (linear values, stored as the
  // format stores them) and releases one image of the chain.
  void FillNextImage(const Chain& chain, const float rgba[4]);
  // The same, drawn: a render pass clears the image as its colour attachment
  // through a view of `format`.
  void DrawNextImage(const Chain& chain, int64_t format, const float rgba[4]);
  // Acquires, waits for and releases one image, leaving it as it was.
  void ReleaseNextImage(const Chain& chain);

  // One frame: wait, begin, and end with a projection of `left` and `right`
  // (or no layer when either is null), each view with the depth `depth`
  // names, where it is given. Returns xrEndFrame's result.
  XrResult Frame(const Chain* left, const Chain* right, XrFrameState* state = nullptr,
                 const XrCompositionLayerDepthInfoKHR* depth = nullptr);

  // Vulkan validation messages so far.
  const std::vector<std::string>& VulkanMessages() const { return vulkanMessages_; }

  XrInstance instance = XR_NULL_HANDLE;
  XrSystemId system = XR_NULL_SYSTEM_ID;
  XrSession session = XR_NULL_HANDLE;
  XrSpace local = XR_NULL_HANDLE;
  VkInstance vkInstance = VK_NULL_HANDLE;
  VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  uint32_t queueFamily = 0;

  template <typename F>
  F Function(const char* name) const {
    PFN_xrVoidFunction f = nullptr;
    xrGetInstanceProcAddr(instance, name, &f);
    return reinterpret_cast<F>(f);
  }

 private:
  // Acquires and waits for the next image; returns its index.
  uint32_t NextImage(const Chain& chain);
  VkCommandBuffer BeginCommands();
  // Ends, submits and releases the image the commands wrote.
  void SubmitAndRelease(const Chain& chain, VkCommandBuffer cmd);
  static VKAPI_ATTR VkBool32 VKAPI_CALL OnVulkanMessage(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                        VkDebugUtilsMessageTypeFlagsEXT,
                                                        const VkDebugUtilsMessengerCallbackDataEXT*, void*);
  VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
  VkCommandPool pool_ = VK_NULL_HANDLE;
  XrSessionState lastState_ = XR_SESSION_STATE_UNKNOWN;
  std::vector<std::string> vulkanMessages_;
};

}  // namespace xrtest
