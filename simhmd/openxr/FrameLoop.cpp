/*
 * Runs a session's frames: it paces them, checks the submitted layers and passes the shown images
 * to the compositor. WaitFrame sets the session's waited flag, BeginFrame trades it for begun, and
 * EndFrame clears begun, so the calls must come in that order. All three work under the runtime
 * lock, which WaitFrame gives up while it is blocked and before it sleeps. This lets one thread
 * wait for the next frame while another begins or ends the current one.
 */
#include "simhmd/openxr/FrameLoop.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>

#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/RuntimeClock.h"
#include "simhmd/openxr/Session.h"
#include "simhmd/openxr/Spaces.h"
#include "simhmd/openxr/Swapchain.h"

namespace simhmd::openxr {
namespace {

// One signal serves every session, so a wake-up says nothing about whose frame began and each
// waiter must test its own session again.
std::condition_variable_any& FrameBegun() {
  static std::condition_variable_any signal;
  return signal;
}

constexpr XrCompositionLayerFlags kKnownLayerFlags = XR_COMPOSITION_LAYER_CORRECT_CHROMATIC_ABERRATION_BIT |
                                                     XR_COMPOSITION_LAYER_BLEND_TEXTURE_SOURCE_ALPHA_BIT |
                                                     XR_COMPOSITION_LAYER_UNPREMULTIPLIED_ALPHA_BIT;

// A sub-image a layer shows: from a swapchain of this session that has an
// image released, inside the image.
XrResult CheckSubImage(const Session* session, const XrSwapchainSubImage& sub) {
  Swapchain* swapchain = Find<Swapchain>(sub.swapchain);
  // A swapchain of another session gets the same answer as a dead handle.
  if (!swapchain || swapchain->Owner() != session) return XR_ERROR_HANDLE_INVALID;
  if (!swapchain->HasReleased()) return XR_ERROR_LAYER_INVALID;
  const XrRect2Di& r = sub.imageRect;
  const XrSwapchainCreateInfo& info = swapchain->Info();
  // The sums are widened to 64 bits because offset 2147483647 plus width 1 would overflow 32 bits
  // and could pass as negative. The far edge is exclusive: offset 100 with width 100 fits an image
  // 200 wide, offset 101 does not.
  if (r.offset.x < 0 || r.offset.y < 0 || r.extent.width <= 0 || r.extent.height <= 0 ||
      int64_t{r.offset.x} + r.extent.width > int64_t{info.width} ||
      int64_t{r.offset.y} + r.extent.height > int64_t{info.height})
    return XR_ERROR_SWAPCHAIN_RECT_INVALID;
  // The index counts from zero, so an arraySize of 2 admits 0 and 1.
  if (sub.imageArrayIndex >= info.arraySize) return XR_ERROR_VALIDATION_FAILURE;
  return XR_SUCCESS;
}

XrResult CheckSpace(const Session* session, XrSpace handle) {
  Space* space = Find<Space>(handle);
  return space && space->Owner() == session ? XR_SUCCESS : XR_ERROR_HANDLE_INVALID;
}

// Checks one layer; the first projection layer is the one the headset shows.
XrResult CheckLayer(const Session* session, const XrCompositionLayerBaseHeader* layer,
                    const XrCompositionLayerProjection** shown) {
  if (!layer) return XR_ERROR_LAYER_INVALID;
  if (layer->layerFlags & ~kKnownLayerFlags) return XR_ERROR_VALIDATION_FAILURE;
  if (layer->type == XR_TYPE_COMPOSITION_LAYER_PROJECTION) {
    auto* projection = reinterpret_cast<const XrCompositionLayerProjection*>(layer);
    if (XrResult r = CheckSpace(session, projection->space); r != XR_SUCCESS) return r;
    if (projection->viewCount != 2 || !projection->views) return XR_ERROR_VALIDATION_FAILURE;
    for (uint32_t eye = 0; eye < 2; ++eye) {
      const XrCompositionLayerProjectionView& view = projection->views[eye];
      if (view.type != XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW) return XR_ERROR_VALIDATION_FAILURE;
      if (XrResult r = CheckSubImage(session, view.subImage); r != XR_SUCCESS) return r;
      if (!IsUnitPose(view.pose)) return XR_ERROR_POSE_INVALID;
    }
    // Later projection layers are still checked in full, but they never replace the first.
    if (!*shown) *shown = projection;
    return XR_SUCCESS;
  }
  if (layer->type == XR_TYPE_COMPOSITION_LAYER_QUAD) {
    // OpenXR 1.0 requires quad layers to be accepted; the headset draws projections only.
    auto* quad = reinterpret_cast<const XrCompositionLayerQuad*>(layer);
    if (XrResult r = CheckSpace(session, quad->space); r != XR_SUCCESS) return r;
    if (quad->eyeVisibility > XR_EYE_VISIBILITY_RIGHT) return XR_ERROR_VALIDATION_FAILURE;
    if (XrResult r = CheckSubImage(session, quad->subImage); r != XR_SUCCESS) return r;
    if (!IsUnitPose(quad->pose)) return XR_ERROR_POSE_INVALID;
    return XR_SUCCESS;
  }
  return XR_ERROR_LAYER_INVALID;
}

// Hands the projection's two views to the compositor, copied only when the
// compositor writes or previews this frame.
void Show(Session* session, const XrCompositionLayerProjection* projection) {
  simhmd::Compositor& compositor = session->Headset().Compositor();
  // A frame without a projection layer submits no eye images, yet EndFrame still completes it.
  if (!projection) return;
  // Both eyes share this buffer, so the pointer submitted for eye 0 refers to storage that the
  // read for eye 1 is given next.
  static thread_local std::vector<uint8_t> rgba;
  for (int eye = 0; eye < 2; ++eye) {
    const XrSwapchainSubImage& sub = projection->views[eye].subImage;
    bool wanted = compositor.WantsPixels();
    // The lookup needs no null test: CheckSubImage found this swapchain under the lock that
    // EndFrame still holds. When no pixels are wanted, the read is skipped altogether.
    bool copied = wanted && Find<Swapchain>(sub.swapchain)->ReadShown(sub.imageRect, sub.imageArrayIndex, &rgba);
    static bool told = false;
    if (wanted && !copied && !told) {
      // The frame still counts; only its picture is missing from dumps and preview.
      std::fprintf(stderr, "hmd: cannot read an eye image back from the application's device\n");
      told = true;
    }
    // The eye is submitted even without a copy, with null pixels but its real size.
    compositor.SubmitEyePixels(eye, copied ? rgba.data() : nullptr, uint32_t(sub.imageRect.extent.width),
                               uint32_t(sub.imageRect.extent.height));
  }
}

XRAPI_ATTR XrResult XRAPI_CALL WaitFrame(XrSession handle, const XrFrameWaitInfo* info, XrFrameState* state) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if ((info && info->type != XR_TYPE_FRAME_WAIT_INFO) || !HasType(state, XR_TYPE_FRAME_STATE))
    return XR_ERROR_VALIDATION_FAILURE;
  if (!session->Lifecycle().Running()) return XR_ERROR_SESSION_NOT_RUNNING;
  // A pipelining application may wait for its next frame on another thread;
  // that wait lasts until the frame before has begun.
  FrameBegun().wait(lock, [&] {
    // The wait releases the lock, so the session may be destroyed meanwhile; it is looked up by
    // handle each time instead of through the captured pointer.
    Session* s = Find<Session>(handle);
    return !s || !s->Frames().waited || !s->Lifecycle().Running();
  });
  // The pointer from before the wait may be dangling by now. The wait also ends when the session
  // is gone or stopped, so both cases are told apart here.
  session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!session->Lifecycle().Running()) return XR_ERROR_SESSION_NOT_RUNNING;

  simhmd::Compositor& compositor = session->Headset().Compositor();
  double wake = compositor.ReserveRefresh();
  state->predictedDisplayTime = ToXrTime(compositor, compositor.NextDisplayTime());
  // The cast drops the fraction: at 90 Hz, 1/90 s becomes 11111111 ns.
  state->predictedDisplayPeriod =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(1.0 / compositor.RefreshHz()))
          .count();
  state->shouldRender = session->Lifecycle().ShouldRender() ? XR_TRUE : XR_FALSE;
  // Set before the lock is released, so that BeginFrame on another thread is accepted during the
  // sleep and a second WaitFrame blocks until then.
  session->Frames().waited = true;
  lock.unlock();
  // Other threads may begin and end frames while this one sleeps.
  compositor.SleepUntil(wake);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL BeginFrame(XrSession handle, const XrFrameBeginInfo* info) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (info && info->type != XR_TYPE_FRAME_BEGIN_INFO) return XR_ERROR_VALIDATION_FAILURE;
  if (!session->Lifecycle().Running()) return XR_ERROR_SESSION_NOT_RUNNING;
  FrameLoopState& frames = session->Frames();
  if (!frames.waited) return XR_ERROR_CALL_ORDER_INVALID;
  // Each wait pays for one begin only. Clearing the flag is what lets a blocked WaitFrame go on,
  // once this call releases the lock.
  frames.waited = false;
  FrameBegun().notify_all();
  // A frame begun and never ended is dropped in favour of this one.
  bool discarded = frames.begun;
  // The flag stays true for the new frame, so a single EndFrame closes it. XR_FRAME_DISCARDED is a
  // success code, not a refusal.
  frames.begun = true;
  return discarded ? XR_FRAME_DISCARDED : XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EndFrame(XrSession handle, const XrFrameEndInfo* info) {
  Lock lock(RuntimeLock());
  Session* session = Find<Session>(handle);
  if (!session) return XR_ERROR_HANDLE_INVALID;
  if (!HasType(info, XR_TYPE_FRAME_END_INFO)) return XR_ERROR_VALIDATION_FAILURE;
  if (!session->Lifecycle().Running()) return XR_ERROR_SESSION_NOT_RUNNING;
  FrameLoopState& frames = session->Frames();
  if (!frames.begun) return XR_ERROR_CALL_ORDER_INVALID;
  if (info->displayTime <= 0) return XR_ERROR_TIME_INVALID;
  if (info->environmentBlendMode != XR_ENVIRONMENT_BLEND_MODE_OPAQUE)
    return XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED;
  if (info->layerCount > kMaxLayers) return XR_ERROR_LAYER_LIMIT_EXCEEDED;
  if (info->layerCount > 0 && !info->layers) return XR_ERROR_VALIDATION_FAILURE;
  const XrCompositionLayerProjection* shown = nullptr;
  for (uint32_t i = 0; i < info->layerCount; ++i)
    if (XrResult r = CheckLayer(session, info->layers[i], &shown); r != XR_SUCCESS) return r;

  // Nothing has changed up to here, so a refused call leaves the frame begun and the application
  // can call xrEndFrame again with corrected layers.
  frames.begun = false;
  Show(session, shown);
  session->Headset().Compositor().EndFrame();
  ++frames.framesEnded;
  session->Lifecycle().FrameEnded();
  // The user quitting from the runtime's menu: the session steps down to STOPPING.
  if (session->Headset().UserQuit()) session->Lifecycle().RequestExit();
  return XR_SUCCESS;
}

const EntryPoint kEntryPoints[] = {
    XRRT_ENTRY(WaitFrame),
    XRRT_ENTRY(BeginFrame),
    XRRT_ENTRY(EndFrame),
};

}  // namespace

// Makes blocked WaitFrame calls test their session again. It is needed when a session stops or is
// destroyed, as no BeginFrame would then signal them.
void WakeFrameWaiters() { FrameBegun().notify_all(); }

std::span<const EntryPoint> FrameLoopEntryPoints() { return kEntryPoints; }

}  // namespace simhmd::openxr
