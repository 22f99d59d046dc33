// The frame loop: xrWaitFrame paces the application on the headset's refresh,
// xrBeginFrame and xrEndFrame bracket its work, and xrEndFrame hands the
// layers' images to the compositor.
#include <chrono>

#include "platform/Log.h"
#include "simhmd/openxr/Calls.h"
#include "simhmd/openxr/Instance.h"
#include "simhmd/openxr/RuntimeClock.h"
#include "simhmd/openxr/Session.h"
#include "simhmd/openxr/Spaces.h"
#include "simhmd/openxr/Swapchain.h"
#include "simhmd/openxr/Verify.h"

namespace simhmd::openxr {
namespace {

constexpr XrCompositionLayerFlags kKnownLayerFlags = XR_COMPOSITION_LAYER_CORRECT_CHROMATIC_ABERRATION_BIT |
                                                     XR_COMPOSITION_LAYER_BLEND_TEXTURE_SOURCE_ALPHA_BIT |
                                                     XR_COMPOSITION_LAYER_UNPREMULTIPLIED_ALPHA_BIT;

// A sub-image a layer shows: from a swapchain of this session that has an
// image released, inside the image.
XrResult CheckSubImage(Call& call, const Session* session, const XrSwapchainSubImage& sub) {
  Swapchain* swapchain;
  XRRT_VERIFY(call.FindOwned(sub.swapchain, session, &swapchain, "a layer's swapchain"));
  if (!swapchain->HasReleased())
    return call.Refuse(XR_ERROR_LAYER_INVALID, "a layer shows swapchain 0x%llx, which has no image released",
                       static_cast<unsigned long long>(swapchain->Id()));
  const XrRect2Di& r = sub.imageRect;
  const XrSwapchainCreateInfo& info = swapchain->Info();
  if (r.offset.x < 0 || r.offset.y < 0 || r.extent.width <= 0 || r.extent.height <= 0 ||
      int64_t{r.offset.x} + r.extent.width > int64_t{info.width} ||
      int64_t{r.offset.y} + r.extent.height > int64_t{info.height})
    return call.Refuse(XR_ERROR_SWAPCHAIN_RECT_INVALID, "rectangle %dx%d at (%d, %d) is not inside the %ux%u image",
                       r.extent.width, r.extent.height, r.offset.x, r.offset.y, info.width, info.height);
  if (sub.imageArrayIndex >= info.arraySize)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "imageArrayIndex %u, but the swapchain has %u layers",
                       sub.imageArrayIndex, info.arraySize);
  return XR_SUCCESS;
}

// A view's depth, where the instance enabled XR_KHR_composition_layer_depth
// and the application chained one: a depth swapchain of this session with an
// image released, its ranges as the extension defines them. *depth is the
// structure, or null when the view has none; a depth of another size than the
// view's colour is accepted but is no depth the compositor can reproject
// with, and *matches says whether it is one.
XrResult CheckViewDepth(Call& call, const Session* session, const XrCompositionLayerProjectionView& view,
                        bool* matches) {
  *matches = false;
  if (!session->Owner()->Extensions().depth) return XR_SUCCESS;
  const XrCompositionLayerDepthInfoKHR* depth = nullptr;
  for (auto* next = static_cast<const XrBaseInStructure*>(view.next); next; next = next->next)
    if (next->type == XR_TYPE_COMPOSITION_LAYER_DEPTH_INFO_KHR)
      depth = reinterpret_cast<const XrCompositionLayerDepthInfoKHR*>(next);
  if (!depth) return XR_SUCCESS;
  XRRT_VERIFY(CheckSubImage(call, session, depth->subImage));
  const Swapchain* swapchain = Find<Swapchain>(depth->subImage.swapchain);
  if (!swapchain->IsDepth())
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "the depth of a view is swapchain 0x%llx of colour format 0x%llx",
                       static_cast<unsigned long long>(swapchain->Id()),
                       static_cast<unsigned long long>(swapchain->Info().format));
  if (!(depth->minDepth >= 0.0f && depth->maxDepth <= 1.0f && depth->minDepth < depth->maxDepth))
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE,
                       "depth range %g to %g; minDepth must be below maxDepth, both within 0 to 1", depth->minDepth,
                       depth->maxDepth);
  if (!(depth->nearZ > 0.0f && depth->farZ > 0.0f && depth->nearZ != depth->farZ))
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE,
                       "nearZ %g and farZ %g; both must be above 0 (infinity allowed) and unequal", depth->nearZ,
                       depth->farZ);
  const XrExtent2Di& colour = view.subImage.imageRect.extent;
  const XrExtent2Di& extent = depth->subImage.imageRect.extent;
  *matches = extent.width == colour.width && extent.height == colour.height;
  if (!*matches) {
    static bool told = false;
    if (!told)
      platform::Log("hmd", platform::LogLevel::Warning,
                    "a view's depth is %dx%d and its colour %dx%d: the headset reprojects only with depth of the "
                    "colour's size",
                    extent.width, extent.height, colour.width, colour.height);
    told = true;
  }
  return XR_SUCCESS;
}

// Checks one layer; the first projection layer is the one the headset shows,
// and *depth says whether both its views came with depth to reproject with.
XrResult CheckLayer(Call& call, const Session* session, const XrCompositionLayerBaseHeader* layer,
                    const XrCompositionLayerProjection** shown, bool* depth) {
  if (!layer) return call.Refuse(XR_ERROR_LAYER_INVALID, "a layer pointer is null");
  if (layer->layerFlags & ~kKnownLayerFlags)
    return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "layerFlags 0x%llx holds flags OpenXR 1.0 does not define",
                       static_cast<unsigned long long>(layer->layerFlags));
  Space* space;
  if (layer->type == XR_TYPE_COMPOSITION_LAYER_PROJECTION) {
    auto* projection = reinterpret_cast<const XrCompositionLayerProjection*>(layer);
    XRRT_VERIFY(call.FindOwned(projection->space, session, &space, "a layer's space"));
    if (projection->viewCount != 2 || !projection->views)
      return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "a projection of %u views%s; the headset has 2",
                         projection->viewCount, projection->views ? "" : " (null)");
    bool bothDepths = true;
    for (uint32_t eye = 0; eye < 2; ++eye) {
      const XrCompositionLayerProjectionView& view = projection->views[eye];
      XRRT_VERIFY(call.Type(view.type, XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW, "a projection view"));
      XRRT_VERIFY(CheckSubImage(call, session, view.subImage));
      if (const Swapchain* colour = Find<Swapchain>(view.subImage.swapchain); colour->IsDepth())
        return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "a projection view shows depth swapchain 0x%llx as colour",
                           static_cast<unsigned long long>(colour->Id()));
      XRRT_VERIFY(call.Pose(view.pose, "a projection view's pose"));
      bool viewDepth = false;
      XRRT_VERIFY(CheckViewDepth(call, session, view, &viewDepth));
      bothDepths = bothDepths && viewDepth;
    }
    if (!*shown) {
      *shown = projection;
      *depth = bothDepths;
    }
    return XR_SUCCESS;
  }
  if (layer->type == XR_TYPE_COMPOSITION_LAYER_QUAD) {
    // OpenXR 1.0 requires quad layers to be accepted; the headset draws projections only.
    auto* quad = reinterpret_cast<const XrCompositionLayerQuad*>(layer);
    XRRT_VERIFY(call.FindOwned(quad->space, session, &space, "a layer's space"));
    if (quad->eyeVisibility > XR_EYE_VISIBILITY_RIGHT)
      return call.Refuse(XR_ERROR_VALIDATION_FAILURE, "eyeVisibility %d is none OpenXR defines",
                         int(quad->eyeVisibility));
    XRRT_VERIFY(CheckSubImage(call, session, quad->subImage));
    return call.Pose(quad->pose, "a quad layer's pose");
  }
  const char* name = StructureTypeName(layer->type);
  return call.Refuse(XR_ERROR_LAYER_INVALID, "a layer of type %s (%d), neither a projection nor a quad",
                     name ? name : "unknown", int(layer->type));
}

// Hands the projection's two views to the compositor, copied only when the
// compositor writes or previews this frame.
void Show(Session* session, const XrCompositionLayerProjection* projection) {
  simhmd::Compositor& compositor = session->Headset().Compositor();
  if (!projection) return;
  static thread_local std::vector<uint8_t> rgba;
  for (int eye = 0; eye < 2; ++eye) {
    const XrSwapchainSubImage& sub = projection->views[eye].subImage;
    bool wanted = compositor.WantsPixels();
    bool copied = wanted && Find<Swapchain>(sub.swapchain)->ReadShown(sub.imageRect, sub.imageArrayIndex, &rgba);
    static bool told = false;
    if (wanted && !copied && !told) {
      // The frame still counts; only its picture is missing from dumps and preview.
      platform::Log("hmd", platform::LogLevel::Warning, "cannot read an eye image back from the application's device");
      told = true;
    }
    compositor.SubmitEyePixels(eye, copied ? rgba.data() : nullptr, uint32_t(sub.imageRect.extent.width),
                               uint32_t(sub.imageRect.extent.height));
  }
}

// The session behind `handle`, which must be running.
XrResult FindRunning(Call& call, XrSession handle, Session** session) {
  XRRT_VERIFY(call.Find(handle, session, "session"));
  if ((*session)->Lifecycle().Running()) return XR_SUCCESS;
  return call.Refuse(XR_ERROR_SESSION_NOT_RUNNING, "xrBeginSession has not begun the session");
}

XRAPI_ATTR XrResult XRAPI_CALL WaitFrame(XrSession handle, const XrFrameWaitInfo* info, XrFrameState* state) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(FindRunning(call, handle, &session));
  XRRT_VERIFY(call.OptionalStruct(info, XR_TYPE_FRAME_WAIT_INFO, "frameWaitInfo"));
  XRRT_VERIFY(call.Struct(state, XR_TYPE_FRAME_STATE, "frameState"));
  // A pipelining application may wait for its next frame on another thread;
  // that wait lasts until the frame before has begun.
  FrameBegun().wait(call.Held(), [&] {
    Session* s = Find<Session>(handle);
    return !s || !s->Frames().waited || !s->Lifecycle().Running();
  });
  XRRT_VERIFY(FindRunning(call, handle, &session));

  simhmd::Compositor& compositor = session->Headset().Compositor();
  double wake = compositor.ReserveRefresh();
  state->predictedDisplayTime = ToXrTime(compositor, compositor.NextDisplayTime());
  state->predictedDisplayPeriod =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(1.0 / compositor.RefreshHz()))
          .count();
  state->shouldRender = session->Lifecycle().ShouldRender() ? XR_TRUE : XR_FALSE;
  session->Frames().waited = true;
  call.Held().unlock();
  // Other threads may begin and end frames while this one sleeps.
  compositor.SleepUntil(wake);
  return XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL BeginFrame(XrSession handle, const XrFrameBeginInfo* info) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(FindRunning(call, handle, &session));
  XRRT_VERIFY(call.OptionalStruct(info, XR_TYPE_FRAME_BEGIN_INFO, "frameBeginInfo"));
  FrameLoopState& frames = session->Frames();
  if (!frames.waited) return call.Refuse(XR_ERROR_CALL_ORDER_INVALID, "no xrWaitFrame came before");
  frames.waited = false;
  FrameBegun().notify_all();
  // A frame begun and never ended is dropped in favour of this one.
  bool discarded = frames.begun;
  frames.begun = true;
  return discarded ? XR_FRAME_DISCARDED : XR_SUCCESS;
}

XRAPI_ATTR XrResult XRAPI_CALL EndFrame(XrSession handle, const XrFrameEndInfo* info) {
  XRRT_CALL(call);
  Session* session;
  XRRT_VERIFY(FindRunning(call, handle, &session));
  XRRT_VERIFY(call.Struct(info, XR_TYPE_FRAME_END_INFO, "frameEndInfo"));
  FrameLoopState& frames = session->Frames();
  if (!frames.begun) return call.Refuse(XR_ERROR_CALL_ORDER_INVALID, "no xrBeginFrame came before");
  XRRT_VERIFY(call.Time(info->displayTime, "frameEndInfo->displayTime"));
  if (info->environmentBlendMode != XR_ENVIRONMENT_BLEND_MODE_OPAQUE)
    return call.Refuse(XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED, "blend mode %d; the headset is opaque",
                       int(info->environmentBlendMode));
  if (info->layerCount > kMaxLayers)
    return call.Refuse(XR_ERROR_LAYER_LIMIT_EXCEEDED, "%u layers, more than the %u the headset takes", info->layerCount,
                       kMaxLayers);
  if (info->layerCount > 0) XRRT_VERIFY(call.Pointer(info->layers, "frameEndInfo->layers"));
  const XrCompositionLayerProjection* shown = nullptr;
  bool depth = false;
  for (uint32_t i = 0; i < info->layerCount; ++i)
    XRRT_VERIFY(CheckLayer(call, session, info->layers[i], &shown, &depth));

  frames.begun = false;
  Show(session, shown);
  if (depth) session->Headset().Compositor().SubmitDepth();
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

std::span<const EntryPoint> FrameCalls() { return kEntryPoints; }

}  // namespace simhmd::openxr
