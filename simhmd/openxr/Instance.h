// An XrInstance: the application's connection to the simulated headset, its
// event queue, its paths, its action sets and the Vulkan objects the runtime
// made for it. The single system is the headset, when one is present.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "simhmd/SimulatedHeadset.h"
#include "simhmd/openxr/Actions.h"
#include "simhmd/openxr/Handles.h"
#include "simhmd/openxr/Paths.h"
#include "simhmd/openxr/RuntimeOptions.h"
#include "simhmd/openxr/SwapchainBound.h"
#include "simhmd/openxr/VulkanEnable2.h"
#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

class Session;

constexpr XrSystemId kHeadsetSystemId = 1;
constexpr uint32_t kMaxLayers = 16;

// The extensions an instance was created with.
struct EnabledExtensions {
  bool vulkanEnable = false;  // XR_KHR_vulkan_enable: the application makes its own Vulkan objects
  bool vulkanEnable2 = false;
  bool formatList = false;  // XR_KHR_vulkan_swapchain_format_list
  bool depth = false;       // XR_KHR_composition_layer_depth
};

class Instance : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::Instance;
  static constexpr const char* kTypeName = "XrInstance";
  Instance(simhmd::SimulatedHeadset* headset, const EnabledExtensions& extensions, const RuntimeOptions& options);
  ~Instance() override;
  // How many instances exist: one at a time owns the connection to the headset.
  static int Live();

  // The headset, or null when none is present (the runtime still loads).
  simhmd::SimulatedHeadset* Headset() const { return headset_; }
  bool VulkanEnable2() const { return extensions_.vulkanEnable2; }
  const EnabledExtensions& Extensions() const { return extensions_; }
  const RuntimeOptions& Options() const { return options_; }
  // The largest swapchain the headset's device takes, looked at once.
  const SwapchainBound& Bound();
  // The headset's eyes fit into the largest swapchain: a display larger than
  // its device can render is no headset an application can use.
  bool EyesFit();
  // True after the first call: the eyes that do not fit are reported once.
  bool TakeEyeSizeNotice() { return std::exchange(eyeSizeNoticed_, true); }

  void PushEvent(const XrEventDataBuffer& event);
  bool PopEvent(XrEventDataBuffer* event);
  void DropEventsOf(XrSession session);

  PathTable& Paths() { return paths_; }
  const PathTable& Paths() const { return paths_; }
  VulkanGraphics& Vulkan() { return vulkan_; }
  ActionRegistry& Actions() { return actions_; }

  std::vector<std::unique_ptr<Session>>& Sessions() { return sessions_; }

 private:
  simhmd::SimulatedHeadset* headset_;
  EnabledExtensions extensions_;
  RuntimeOptions options_;
  std::optional<SwapchainBound> bound_;
  bool eyeSizeNoticed_ = false;
  std::deque<XrEventDataBuffer> events_;
  bool eventsLost_ = false;
  PathTable paths_;
  VulkanGraphics vulkan_;
  ActionRegistry actions_;
  std::vector<std::unique_ptr<Session>> sessions_;
};

}  // namespace simhmd::openxr
