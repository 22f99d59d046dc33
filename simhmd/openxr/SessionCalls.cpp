// Sessions: made on the application's Vulkan device, begun, ended, left.
#include "simhmd/openxr/Calls.h"
#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/Session.h"
#include "simhmd/openxr/Verify.h"

namespace simhmd::openxr {
namespace {

// Works because each struct in an OpenXR chain starts with `type` and `next`, so it can be read as
// XrBaseInStructure before its real type is known. The first match wins. An empty chain, or one
// without the binding, gives null, which CreateSession turns into a refusal.
const XrGraphicsBindingVulkan2KHR* FindVulkanBinding(const void* next) {
  for (auto* s = static_cast<const XrBaseInStructure*>(next); s; s = s->next)
    if (s->type == XR_TYPE_GRAPHICS_BINDING_VULKAN2_KHR) return reinterpret_cast<const XrGraphicsBindingVulkan2KHR*>(s);
  return nullptr;
}

// Runs its checks first and changes the instance's session list only at the end, so a refused call
// leaves the instance as it was. The order of the checks also decides which error an application
// sees when several things are wrong at once.
XRAPI_ATTR XrResult XRAPI_CALL CreateSession(XrInstance handle, const XrSessionCreateInfo* info, XrSession* out) {
  XRRT_CALL(call);
  Instance* owner;
  XRRT_VERIFY(call.Find(handle, &owner, "instance"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_SESSION_CREATE_INFO, "createInfo"));
  XRRT_VERIFY(call.Pointer(out, "session"));
  XRRT_VERIFY(call.System(*owner, info->systemId));
  const XrGraphicsBindingVulkan2KHR* binding = FindVulkanBinding(info->next);
  // Both Vulkan bindings share one structure type.
  if (!owner->VulkanEnable2() && !owner->Extensions().vulkanEnable)
    return call.Refuse(XR_ERROR_GRAPHICS_DEVICE_INVALID, "the instance enabled neither %s nor %s",
                       XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME, XR_KHR_VULKAN_ENABLE_EXTENSION_NAME);
  if (!binding)
    return call.Refuse(XR_ERROR_GRAPHICS_DEVICE_INVALID, "no Vulkan graphics binding in the create info's chain");
  VulkanGraphics& graphics = owner->Vulkan();
  if (!graphics.requirementsQueried)
    return call.Refuse(XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING,
                       "no xrGetVulkanGraphicsRequirements(2)KHR came first");
  // The images are read back on the device the headset is attached to.
  if (!binding->physicalDevice || binding->physicalDevice != graphics.physicalDevice)
    return call.Refuse(XR_ERROR_GRAPHICS_DEVICE_INVALID,
                       "the binding's physical device is not the one xrGetVulkanGraphicsDevice(2)KHR named");
  // Ending a session does not make room for another: it stays in this list until DestroySession
  // drops it.
  if (!owner->Sessions().empty())
    return call.Refuse(XR_ERROR_LIMIT_REACHED, "the instance has a session already; the headset takes one");
  // The unique_ptr owns the session until Adopt takes it over, so a failed Open destroys it on
  // return.
  auto session = std::make_unique<Session>(owner);
  if (!session->Device().Open(graphics, *binding))
    return call.Refuse(XR_ERROR_GRAPHICS_DEVICE_INVALID,
                       "the binding's instance, device or queue cannot be used (queue family %u, index %u)",
                       binding->queueFamilyIndex, binding->queueIndex);
  // Takes the lifecycle from UNKNOWN through IDLE to READY. Without this step Begin would answer
  // XR_ERROR_SESSION_NOT_READY for good, since nothing else leads to READY.
  session->Lifecycle().Created();
  Adopt(owner->Sessions(), std::move(session), out);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL DestroySession(XrSession handle) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  // Read before Drop, because `session` must not be touched once it has been dropped.
  Instance* owner = session->Owner();
  // Goes before the drop, so that no queued event is left naming a session that is gone.
  owner->DropEventsOf(handle);
  Drop(owner->Sessions(), session);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL BeginSession(XrSession handle, const XrSessionBeginInfo* info) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_SESSION_BEGIN_INFO, "beginInfo"));
  if (info->primaryViewConfigurationType != XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO)
    return call.Refuse(XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED,
                       "view configuration %d; the headset has only XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO",
                       int(info->primaryViewConfigurationType));
  SessionLifecycle& lifecycle = session->Lifecycle();
  const XrResult begun = lifecycle.Begin();
  // A failed Begin changes nothing, so the text still describes the state that caused the refusal:
  // "running, " and the state for a second begin, the state alone for one that came too early.
  XRRT_VERIFY(call.Pass(begun, "the session is %s%s", lifecycle.Running() ? "running, " : "",
                        SessionStateName(lifecycle.State())));
  // Reached only when Begin succeeded, so a refused second begin cannot disturb the frame in
  // progress of a running session.
  session->Frames().waited = session->Frames().begun = false;
  session->Frames().framesEnded = 0;
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EndSession(XrSession handle) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  SessionLifecycle& lifecycle = session->Lifecycle();
  // Succeeds only in STOPPING, which RequestExit leads to; an application cannot end a session
  // straight from FOCUSED.
  const XrResult ended = lifecycle.End();
  XRRT_VERIFY(call.Pass(ended, "the session is %s%s", lifecycle.Running() ? "running, " : "not running, ",
                        SessionStateName(lifecycle.State())));
  // By the time waiters are woken, the lifecycle has stopped running and no frame counts as waited
  // for or begun, so a woken thread finds the session already ended.
  session->Frames().waited = session->Frames().begun = false;
  WakeFrameWaiters();
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL RequestExitSession(XrSession handle) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(call.Find(handle, &session, "session"));
  // One fixed text is enough, as RequestExit has a single failure. Asking again while the session
  // is stopping succeeds and announces nothing new.
  return call.Pass(session->Lifecycle().RequestExit(), "the session is not running");
}

const EntryPoint kEntryPoints[] = {
    XRRT_ENTRY(CreateSession), XRRT_ENTRY(DestroySession),     XRRT_ENTRY(BeginSession),
    XRRT_ENTRY(EndSession),    XRRT_ENTRY(RequestExitSession),
};

}  // namespace

std::span<const EntryPoint> SessionCalls() { return kEntryPoints; }

}  // namespace simhmd::openxr
