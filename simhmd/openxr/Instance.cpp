#include "simhmd/openxr/Instance.h"

#include <algorithm>

#include "simhmd/openxr/Session.h"

namespace simhmd::openxr {
namespace {

// Events the application has not polled yet; past this many the oldest go
// and the application is told how many it lost.
constexpr size_t kEventQueueLimit = 64;

int g_liveInstances = 0;

}  // namespace

Instance::Instance(simhmd::SimulatedHeadset* headset, const EnabledExtensions& extensions,
                   const RuntimeOptions& options)
    : HandleObject(kKind), headset_(headset), extensions_(extensions), options_(options) {
  ++g_liveInstances;
}

int Instance::Live() { return g_liveInstances; }

Instance::~Instance() {
  // Children first: sessions use the headset, actions belong to sets.
  sessions_.clear();
  actions_.Sets().clear();
  if (headset_) simhmd::DisconnectHeadset();
  --g_liveInstances;
}

const SwapchainBound& Instance::Bound() {
  if (!bound_) bound_ = ProbeSwapchainBound();
  return *bound_;
}

bool Instance::EyesFit() {
  const simhmd::DisplayDesc& display = headset_->Display();
  const uint32_t side = Bound().maxSide;
  return display.eyeWidth <= side && display.eyeHeight <= side;
}

void Instance::PushEvent(const XrEventDataBuffer& event) {
  if (events_.size() >= kEventQueueLimit) {
    events_.pop_front();
    eventsLost_ = true;
  }
  events_.push_back(event);
}

bool Instance::PopEvent(XrEventDataBuffer* event) {
  if (eventsLost_) {
    // The loss is reported before the events that are left.
    eventsLost_ = false;
    *event = XrEventDataBuffer{XR_TYPE_EVENT_DATA_BUFFER};
    auto* lost = reinterpret_cast<XrEventDataEventsLost*>(event);
    lost->type = XR_TYPE_EVENT_DATA_EVENTS_LOST;
    lost->next = nullptr;
    lost->lostEventCount = 1;
    return true;
  }
  if (events_.empty()) return false;
  *event = events_.front();
  events_.pop_front();
  return true;
}

void Instance::DropEventsOf(XrSession session) {
  events_.erase(std::remove_if(events_.begin(), events_.end(),
                               [&](const XrEventDataBuffer& e) {
                                 return e.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED &&
                                        reinterpret_cast<const XrEventDataSessionStateChanged&>(e).session == session;
                               }),
                events_.end());
}

}  // namespace simhmd::openxr
