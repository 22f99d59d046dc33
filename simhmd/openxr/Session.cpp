/*
 * Ties a session to its instance: state changes from the lifecycle become timed events in the
 * instance's queue, and frame waiters are woken when the session goes.
 */
#include "simhmd/openxr/Session.h"

#include <algorithm>
#include <condition_variable>

#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/RuntimeClock.h"
#include "simhmd/openxr/Spaces.h"
#include "simhmd/openxr/Swapchain.h"

namespace simhmd::openxr {

Session::Session(Instance* owner)
    : HandleObject(kKind), owner_(owner), lifecycle_([this](XrSessionState state) {
        // The event is written in place over the general buffer, whose type is replaced by the
        // specific one, so the queue can hold one kind of element.
        XrEventDataBuffer buffer{XR_TYPE_EVENT_DATA_BUFFER};
        auto* event = reinterpret_cast<XrEventDataSessionStateChanged*>(&buffer);
        event->type = XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED;
        event->next = nullptr;
        event->session = Handle<XrSession>();
        event->state = state;
        event->time = ToXrTime(Headset().Compositor(), Headset().Compositor().Now());
        owner_->PushEvent(buffer);
      }) {}

Session::~Session() {
  // Anyone still blocked in xrWaitFrame must not sleep on a session that is gone.
  WakeFrameWaiters();
  swapchains_.clear();
  spaces_.clear();
}

// Dereferences the owner's pointer, so a session needs an instance whose headset is not null.
simhmd::SimulatedHeadset& Session::Headset() const { return *owner_->Headset(); }

void Session::AttachActionSets(std::vector<ActionSet*> sets) {
  attached_ = true;
  attachedSets_ = std::move(sets);
}

bool Session::HasAttached(const ActionSet* set) const {
  return std::find(attachedSets_.begin(), attachedSets_.end(), set) != attachedSets_.end();
}

// One signal serves all sessions, so a woken waiter must check its own session's state again.
std::condition_variable_any& FrameBegun() {
  static std::condition_variable_any signal;
  return signal;
}

void WakeFrameWaiters() { FrameBegun().notify_all(); }

}  // namespace simhmd::openxr
