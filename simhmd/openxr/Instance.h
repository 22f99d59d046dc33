// An XrInstance: the application's connection to the simulated headset, its
// event queue, its paths, its action sets and the Vulkan objects the runtime
// made for it. The single system is the headset, when one is present.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "simhmd/SimulatedHeadset.h"
#include "simhmd/openxr/Actions.h"
#include "simhmd/openxr/Handles.h"
#include "simhmd/openxr/Paths.h"
#include "simhmd/openxr/VulkanEnable2.h"
#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

class Session;

constexpr XrSystemId kHeadsetSystemId = 1;
// Largest swapchain image side the headset's compositor takes.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint32_t kMaxLayers = 16;

class Instance : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::Instance;
  Instance(simhmd::SimulatedHeadset* headset, bool vulkanEnable2);
  ~Instance() override;

  // The headset, or null when none is present (the runtime still loads).
  simhmd::SimulatedHeadset* Headset() const { return headset_; }
  bool VulkanEnable2() const { return vulkanEnable2_; }
  // XR_ERROR_SYSTEM_INVALID unless `system` is the headset the instance found.
  XrResult CheckSystem(XrSystemId system) const;

  void PushEvent(const XrEventDataBuffer& event);
  bool PopEvent(XrEventDataBuffer* event);
  void DropEventsOf(XrSession session);

  PathTable& Paths() { return paths_; }
  VulkanGraphics& Vulkan() { return vulkan_; }
  ActionRegistry& Actions() { return actions_; }

  std::vector<std::unique_ptr<Session>>& Sessions() { return sessions_; }

 private:
  simhmd::SimulatedHeadset* headset_;
  bool vulkanEnable2_;
  std::deque<XrEventDataBuffer> events_;
  bool eventsLost_ = false;
  PathTable paths_;
  VulkanGraphics vulkan_;
  ActionRegistry actions_;
  std::vector<std::unique_ptr<Session>> sessions_;
};

std::span<const EntryPoint> InstanceEntryPoints();
std::span<const EntryPoint> SystemEntryPoints();


}  // namespace simhmd::openxr
