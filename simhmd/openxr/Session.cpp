#include "simhmd/openxr/Session.h"

#include <algorithm>

#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/RuntimeClock.h"
#include "simhmd/openxr/Spaces.h"
#include "simhmd/openxr/Swapchain.h"

namespace simhmd::openxr {

Session::Session(Instance* owner)
    : HandleObject(kKind), owner_(owner), lifecycle_([this](XrSessionState state) {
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

simhmd::SimulatedHeadset& Session::Headset() const { return *owner_->Headset(); }

void Session::AttachActionSets(std::vector<ActionSet*> sets) {
  attached_ = true;
  attachedSets_ = std::move(sets);
}

bool Session::HasAttached(const ActionSet* set) const {
  return std::find(attachedSets_.begin(), attachedSets_.end(), set) != attachedSets_.end();
}

namespace {

const XrGraphicsBindingVulkan2KHR* FindVulkanBinding(const void* next) {
  for (auto* s = static_cast<const XrBaseInStructure*>(next); s; s = s->next)
    if (s->type == XR_TYPE_GRAPHICS_BINDING_VULKAN2_KHR) return reinterpret_cast<const XrGraphicsBindingVulkan2KHR*>(s);
  return nullptr;
}

XRAPI_ATTR XrResult XRAPI_CALL CreateSession(XrInstance instance, const XrSessionCreateInfo* info, XrSession* out) {
  Lock lock(RuntimeLock());
  Instance* owner = Find<Instance>(instance);
  if (!owner) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_SESSION_CREATE_INFO) || !out) return XR_ERROR_VALIDATION_FAILURE;
  if (XrResult r = owner->CheckSystem(info->systemId); r != XR_SUCCESS) return r;
  const XrGraphicsBindingVulkan2KHR* binding = FindVulkanBinding(info->next);
  if (!binding || !owner->VulkanEnable2()) return XR_ERROR_GRAPHICS_DEVICE_INVALID;
  VulkanGraphics& graphics = owner->Vulkan();
  if (!graphics.requirementsQueried) return XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING;
  // The images are read back on the device the headset is attached to.
  if (!binding->physicalDevice || binding->physicalDevice != graphics.physicalDevice)
    return XR_ERROR_GRAPHICS_DEVICE_INVALID;
  if (!owner->Sessions().empty()) return XR_ERROR_LIMIT_REACHED;
  auto session = std::make_unique<Session>(owner);
  if (!session->Device().Open(graphics, *binding)) return XR_ERROR_GRAPHICS_DEVICE_INVALID;
  session->Lifecycle().Created();
  Adopt(owner->Sessions(), std::move(session), out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroySession(XrSession handle) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  Instance* owner = session->Owner();
  owner->DropEventsOf(handle);
  Drop(owner->Sessions(), session);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL BeginSession(XrSession handle, const XrSessionBeginInfo* info) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_SESSION_BEGIN_INFO)) return XR_ERROR_VALIDATION_FAILURE;
  if (info->primaryViewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED;
  XrResult result = session->Lifecycle().Begin();
  if (result == XR_SUCCESS) {
    session->Frames().waited = session->Frames().begun = false;
    session->Frames().framesEnded = 0;
  }
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL EndSession(XrSession handle) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  XrResult result = session->Lifecycle().End();
  if (result == XR_SUCCESS) {
    session->Frames().waited = session->Frames().begun = false;
    WakeFrameWaiters();
  }
  return result;
}

XRAPI_ATTR XrResult XRAPI_CALL RequestExitSession(XrSession handle) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  return session->Lifecycle().RequestExit();
}

const EntryPoint kEntryPoints[] = {
    XRRT_ENTRY(CreateSession), XRRT_ENTRY(DestroySession),     XRRT_ENTRY(BeginSession),
    XRRT_ENTRY(EndSession),    XRRT_ENTRY(RequestExitSession),
};

}  // namespace

std::span<const EntryPoint> SessionEntryPoints() { return kEntryPoints; }

}  // namespace simhmd::openxr
