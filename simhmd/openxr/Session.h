// An XrSession on the application's Vulkan device: its state machine, its
// frame loop state, and the spaces, swapchains and action sets it owns.
#pragma once

#include <condition_variable>
#include <memory>
#include <vector>

#include "simhmd/SimulatedHeadset.h"
#include "simhmd/openxr/Handles.h"
#include "simhmd/openxr/SessionLifecycle.h"
#include "simhmd/openxr/VulkanDevice.h"
#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

class Instance;
class Space;
class Swapchain;
class ActionSet;

// Where the application is in its frame loop.
struct FrameLoopState {
  bool waited = false;  // xrWaitFrame returned, xrBeginFrame not yet called
  bool begun = false;   // xrBeginFrame called, xrEndFrame not yet
  uint64_t framesEnded = 0;
};

// What an xrWaitFrame blocked until the frame before has begun sleeps on.
std::condition_variable_any& FrameBegun();
// Wakes every xrWaitFrame blocked until a frame begins, to look again (the
// frame began, or the session ended or went away).
void WakeFrameWaiters();

class Session : public HandleObject {
 public:
  static constexpr HandleKind kKind = HandleKind::Session;
  static constexpr const char* kTypeName = "XrSession";
  explicit Session(Instance* owner);
  ~Session() override;

  Instance* Owner() const { return owner_; }
  simhmd::SimulatedHeadset& Headset() const;
  SessionLifecycle& Lifecycle() { return lifecycle_; }
  VulkanDevice& Device() { return device_; }
  FrameLoopState& Frames() { return frames_; }

  std::vector<std::unique_ptr<Space>>& Spaces() { return spaces_; }
  std::vector<std::unique_ptr<Swapchain>>& Swapchains() { return swapchains_; }
  // Attached once, for the session's whole life.
  bool ActionSetsAttached() const { return attached_; }
  void AttachActionSets(std::vector<ActionSet*> sets);
  bool HasAttached(const ActionSet* set) const;

 private:
  Instance* owner_;
  SessionLifecycle lifecycle_;
  FrameLoopState frames_;
  VulkanDevice device_;  // outlives the images made on it
  std::vector<std::unique_ptr<Space>> spaces_;
  std::vector<std::unique_ptr<Swapchain>> swapchains_;
  bool attached_ = false;
  std::vector<ActionSet*> attachedSets_;
};

}  // namespace simhmd::openxr
