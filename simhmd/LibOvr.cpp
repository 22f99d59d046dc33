/*
 * Answers the LibOVR client calls from the simulated headset. An application initialises, creates
 * the one session, makes texture swap chains, then for each frame reads predicted eye poses,
 * draws, commits an image and submits it, which also waits for the refresh. The session in
 * g_session owns the chains and borrows the headset, so handles are checked against it before they
 * are used. The session calls write their name to the call journal, and in some of them a true
 * return from Record is turned into an error.
 */
#include "hmdapi/LibOvr.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gpu/RefPtr.h"
#include "simhmd/CallJournal.h"
#include "simhmd/SimulatedHeadset.h"

// A ring of textures that the application draws into in turn. `current` is the image to draw next
// and `committed` the one finished last; ovr_CommitTextureSwapChain moves both and keeps them
// inside the vector's range.
struct ovrTextureSwapChainData {
  ovrSession owner = nullptr;
  std::vector<gpu::RefPtr<gpu::Texture2D>> textures;
  int current = 0;
  int committed = -1;  // last image handed over, -1 before the first
  // Raised by a commit and lowered once the image reaches the compositor, so submitting the same
  // chain again without a new commit passes nothing on.
  bool committedSinceSubmit = false;
};

// The headset pointer is borrowed, while the chains are owned and end with the session. Chain
// handles given to the application are the raw addresses of these heap objects, so they survive
// growth of the vector.
struct ovrSessionState {
  simhmd::SimulatedHeadset* headset = nullptr;
  // Only stored: the pose calls below do not read it, so changing the origin type does not move
  // the head.
  ovrTrackingOrigin origin = ovrTrackingOrigin_EyeLevel;
  std::vector<std::unique_ptr<ovrTextureSwapChainData>> chains;
};

namespace {

// The runtime needs 1.18 or later of the client interface.
constexpr uint32_t kNewestMinorVersion = 18;

bool g_initialized = false;
std::unique_ptr<ovrSessionState> g_session;  // the one application session, while it lasts

// The handle is compared by address and not followed, so a foreign one is refused without reading
// its memory. The null test matters because g_session.get() is also null while there is no
// session, and two nulls would otherwise match.
bool Valid(ovrSession session) { return session && session == g_session.get(); }

bool Valid(ovrSession session, ovrTextureSwapChain chain) {
  if (!Valid(session) || !chain || chain->owner != session) return false;
  for (const auto& c : session->chains) {
    if (c.get() == chain) return true;
  }
  return false;
}

// Filled by position, so the order must stay up, down, left, right.
ovrFovPort ToFovPort(const simhmd::FovTangents& f) { return ovrFovPort{f.up, f.down, f.left, f.right}; }

simhmd::Pose FromOvr(const ovrPosef& p) {
  simhmd::Pose pose;
  pose.orientation = {p.Orientation.x, p.Orientation.y, p.Orientation.z, p.Orientation.w};
  pose.position = {p.Position.x, p.Position.y, p.Position.z};
  return pose;
}

ovrPosef ToOvr(const simhmd::Pose& p) {
  return ovrPosef{{p.orientation.x, p.orientation.y, p.orientation.z, p.orientation.w},
                  {p.position.x, p.position.y, p.position.z}};
}

// With the typeless flag both supported formats give the same typeless storage, and the sRGB
// distinction is left to the views made on it. Any other format becomes kFormatUnknown, which the
// chain creation refuses.
gpu::Format TextureFormat(const ovrTextureSwapChainDesc& desc) {
  bool typeless = (desc.MiscFlags & ovrTextureMisc_DX_Typeless) != 0;
  switch (desc.Format) {
    case OVR_FORMAT_R8G8B8A8_UNORM_SRGB:
      return typeless ? gpu::kFormatR8G8B8A8Typeless : gpu::kFormatR8G8B8A8UnormSrgb;
    case OVR_FORMAT_R8G8B8A8_UNORM:
      return typeless ? gpu::kFormatR8G8B8A8Typeless : gpu::kFormatR8G8B8A8Unorm;
    default:
      return gpu::kFormatUnknown;
  }
}

}  // namespace

// A repeated call succeeds without connecting again, so a single ovr_Shutdown undoes however many
// initialisations came before. That early return also means the version request is looked at only
// while not yet initialised.
ovrResult ovr_Initialize(const ovrInitParams* params) {
  if (simhmd::Journal().Record("ovr_Initialize")) return ovrError_LibLoad;
  if (g_initialized) return ovrSuccess;
  // The minor version counts only when its flag is set: a request for 18 passes, one for 19 is
  // refused.
  if (params && (params->Flags & ovrInit_RequestVersion) && params->RequestedMinorVersion > kNewestMinorVersion) {
    return ovrError_LibLoad;
  }
  std::string error;
  if (!simhmd::ConnectHeadset(&error)) return ovrError_LibLoad;
  g_initialized = true;
  return ovrSuccess;
}

void ovr_Shutdown() {
  simhmd::Journal().Record("ovr_Shutdown");
  if (!g_initialized) return;
  // The session has to go before the headset is disconnected, because ovr_Destroy still reaches
  // the compositor through it. That call also adds its own journal entry after the one for the
  // shutdown.
  if (g_session) ovr_Destroy(g_session.get());
  simhmd::DisconnectHeadset();
  g_initialized = false;
}

ovrResult ovr_Create(ovrSession* session, ovrGraphicsLuid* adapter) {
  // Cleared before any check, so every failure below leaves the caller with a null handle.
  if (session) *session = nullptr;
  if (simhmd::Journal().Record("ovr_Create")) return ovrError_NoHmd;
  if (!g_initialized) return ovrError_NotInitialized;
  if (!session) return ovrError_InvalidParameter;
  // One application session at a time, as the runtime allows.
  if (g_session) return ovrError_InvalidSession;
  g_session = std::make_unique<ovrSessionState>();
  g_session->headset = simhmd::CurrentHeadset();
  if (adapter) std::memset(adapter->Reserved, 0, sizeof adapter->Reserved);
  *session = g_session.get();
  return ovrSuccess;
}

void ovr_Destroy(ovrSession session) {
  simhmd::Journal().Record("ovr_Destroy");
  if (!Valid(session)) return;
  for (auto& chain : session->chains) chain->textures.clear();
  // A frame left open is closed while the session can still reach the compositor. The reset that
  // follows frees the session and its chains, which ends all their handles.
  if (session->headset->Compositor().FrameOpen()) session->headset->Compositor().EndFrame();
  g_session.reset();
}

ovrHmdDesc ovr_GetHmdDesc(ovrSession session) {
  simhmd::Journal().Record("ovr_GetHmdDesc");
  ovrHmdDesc desc{};
  // An unknown session gets the zeroed description, recognisable by its 0 x 0 resolution.
  if (!Valid(session)) return desc;
  const simhmd::DisplayDesc& d = session->headset->Display();
  // The panel is both eyes side by side: eyes of 1000 x 1100 give 2000 x 1100.
  desc.Resolution = {static_cast<int>(d.eyeWidth * 2), static_cast<int>(d.eyeHeight)};
  desc.DisplayRefreshRate = static_cast<float>(d.refreshHz);
  for (int eye = 0; eye < 2; ++eye) {
    desc.DefaultEyeFov[eye] = ToFovPort(d.fov[eye]);
    // Default and maximum are the same field, so there is no wider one to offer.
    desc.MaxEyeFov[eye] = ToFovPort(d.fov[eye]);
  }
  return desc;
}

ovrSizei ovr_GetFovTextureSize(ovrSession session, ovrEyeType eye, ovrFovPort fov, float pixelsPerDisplayPixel) {
  simhmd::Journal().Record("ovr_GetFovTextureSize");
  if (!Valid(session) || eye < 0 || eye > 1) return ovrSizei{0, 0};
  const simhmd::DisplayDesc& d = session->headset->Display();
  // Pixels per unit of tangent at the centre of the default field, kept for
  // any other field asked for.
  const simhmd::FovTangents& def = d.fov[eye];
  // For example, 1000 pixels across tangents of 1 + 1 make 500 pixels per unit; a field of 0.75 +
  // 0.75 at a scale of 1 then needs 750.
  double perTanX = d.eyeWidth / double(def.left + def.right);
  double perTanY = d.eyeHeight / double(def.up + def.down);
  // The small deduction stops rounding noise from costing a pixel: 750.0001 would otherwise round
  // up to 751.
  double w = std::ceil(perTanX * (fov.LeftTan + fov.RightTan) * pixelsPerDisplayPixel - 1e-3);
  double h = std::ceil(perTanY * (fov.UpTan + fov.DownTan) * pixelsPerDisplayPixel - 1e-3);
  // Written as negated comparisons so that NaN is refused as well. The range has to be settled
  // before the casts, since converting a double that does not fit an int is undefined.
  if (!(w >= 1.0) || !(h >= 1.0) || w > 16384.0 || h > 16384.0) return ovrSizei{0, 0};
  return ovrSizei{static_cast<int>(w), static_cast<int>(h)};
}

ovrResult ovr_CreateTextureSwapChainDX(ovrSession session, gpu::Device* device, const ovrTextureSwapChainDesc* desc,
                                       ovrTextureSwapChain* chain) {
  if (chain) *chain = nullptr;
  if (simhmd::Journal().Record("ovr_CreateTextureSwapChainDX")) return ovrError_TextureSwapChainInvalid;
  if (!Valid(session)) return ovrError_InvalidSession;
  if (!device || !desc || !chain) return ovrError_InvalidParameter;
  gpu::Format format = TextureFormat(*desc);
  // Only a single-sample 2D image with one slice and one mip level is accepted. The signed sizes
  // must be known to be positive before they are cast to unsigned below, where -1 would become a
  // huge width.
  if (desc->Type != ovrTexture_2D || format == gpu::kFormatUnknown || desc->Width <= 0 || desc->Height <= 0 ||
      desc->ArraySize != 1 || desc->MipLevels != 1 || desc->SampleCount != 1) {
    return ovrError_InvalidParameter;
  }
  auto made = std::make_unique<ovrTextureSwapChainData>();
  made->owner = session;
  gpu::Texture2DDesc td;
  td.Width = static_cast<uint32_t>(desc->Width);
  td.Height = static_cast<uint32_t>(desc->Height);
  td.Format = format;
  td.BindFlags = gpu::kBindShaderResource;
  if (desc->BindFlags & ovrTextureBind_DX_RenderTarget) td.BindFlags |= gpu::kBindRenderTarget;
  td.MiscFlags = gpu::kMiscCopySource;  // the compositor reads each committed image back
  // A static image has a single texture, so `current` stays 0 through a commit. Other chains take
  // their length from the journal.
  int length = desc->StaticImage ? 1 : simhmd::Journal().swapChainLength;
  for (int i = 0; i < length; ++i) {
    gpu::RefPtr<gpu::Texture2D> texture;
    // What was made so far goes with `made`.
    if (!gpu::Succeeded(device->CreateTexture2D(&td, nullptr, texture.Put())) || !texture)
      return ovrError_GraphicsDevice;
    made->textures.push_back(std::move(texture));
  }
  *chain = made.get();
  // Moving the unique_ptr leaves the chain object where it is, so the handle just written to the
  // caller stays good.
  session->chains.push_back(std::move(made));
  return ovrSuccess;
}

ovrResult ovr_GetTextureSwapChainLength(ovrSession session, ovrTextureSwapChain chain, int* length) {
  simhmd::Journal().Record("ovr_GetTextureSwapChainLength");
  if (!Valid(session, chain) || !length) return ovrError_InvalidParameter;
  *length = static_cast<int>(chain->textures.size());
  return ovrSuccess;
}

ovrResult ovr_GetTextureSwapChainBufferDX(ovrSession session, ovrTextureSwapChain chain, int index,
                                          gpu::Texture2D** texture) {
  if (texture) *texture = nullptr;
  if (simhmd::Journal().Record("ovr_GetTextureSwapChainBufferDX")) return ovrError_TextureSwapChainInvalid;
  if (!Valid(session, chain) || !texture || index < 0 || index >= static_cast<int>(chain->textures.size())) {
    return ovrError_InvalidParameter;
  }
  // The caller gets a reference of its own and must release it. With it the texture outlives the
  // chain if the chain is destroyed first.
  chain->textures[size_t(index)]->AddRef();
  *texture = chain->textures[size_t(index)].get();
  return ovrSuccess;
}

ovrResult ovr_GetTextureSwapChainCurrentIndex(ovrSession session, ovrTextureSwapChain chain, int* index) {
  simhmd::Journal().Record("ovr_GetTextureSwapChainCurrentIndex");
  if (!Valid(session, chain) || !index) return ovrError_InvalidParameter;
  *index = chain->current;
  return ovrSuccess;
}

ovrResult ovr_CommitTextureSwapChain(ovrSession session, ovrTextureSwapChain chain) {
  simhmd::Journal().Record("ovr_CommitTextureSwapChain");
  // Besides refusing a bad handle, this keeps the remainder below from dividing by zero.
  if (!Valid(session, chain) || chain->textures.empty()) return ovrError_InvalidParameter;
  // With three images, commits hand over 0, 1, 2 and then 0 again, while `current` runs one ahead.
  // Of two commits before a submit, only the later image is shown.
  chain->committed = chain->current;
  chain->current = (chain->current + 1) % static_cast<int>(chain->textures.size());
  chain->committedSinceSubmit = true;
  return ovrSuccess;
}

void ovr_DestroyTextureSwapChain(ovrSession session, ovrTextureSwapChain chain) {
  simhmd::Journal().Record("ovr_DestroyTextureSwapChain");
  if (!Valid(session, chain)) return;
  chain->textures.clear();
  auto& chains = session->chains;
  for (auto it = chains.begin(); it != chains.end(); ++it) {
    if (it->get() == chain) {
      // Erasing frees the chain and invalidates the iterator, so the loop has to stop here.
      chains.erase(it);
      break;
    }
  }
}

ovrResult ovr_SetTrackingOriginType(ovrSession session, ovrTrackingOrigin origin) {
  simhmd::Journal().Record("ovr_SetTrackingOriginType");
  if (!Valid(session)) return ovrError_InvalidSession;
  session->origin = origin;
  return ovrSuccess;
}

ovrResult ovr_GetSessionStatus(ovrSession session, ovrSessionStatus* status) {
  simhmd::Journal().Record("ovr_GetSessionStatus");
  // A null status pointer is reported with the same error as a bad session.
  if (!Valid(session) || !status) return ovrError_InvalidSession;
  *status = ovrSessionStatus{};
  status->IsVisible = true;
  status->HmdPresent = true;
  status->HmdMounted = true;
  // Both requests are read from the headset anew at each call and are not cleared here.
  status->ShouldRecenter = session->headset->RecenterRequested();
  status->ShouldQuit = session->headset->UserQuit();
  return ovrSuccess;
}

ovrResult ovr_RecenterTrackingOrigin(ovrSession session) {
  simhmd::Journal().Record("ovr_RecenterTrackingOrigin");
  if (!Valid(session)) return ovrError_InvalidSession;
  session->headset->Recenter();
  return ovrSuccess;
}

ovrEyeRenderDesc ovr_GetRenderDesc2(ovrSession session, ovrEyeType eye, ovrFovPort fov) {
  simhmd::Journal().Record("ovr_GetRenderDesc2");
  ovrEyeRenderDesc desc{};
  desc.Eye = eye;
  desc.Fov = fov;
  // A zeroed quaternion is no rotation, so the identity is set first; an unknown session or eye
  // then still gets a usable pose, with the field echoed back.
  desc.HmdToEyePose.Orientation.w = 1.0f;
  if (Valid(session) && (eye == ovrEye_Left || eye == ovrEye_Right)) {
    desc.HmdToEyePose = ToOvr(session->headset->Tracker().HeadToEye(eye));
  }
  return desc;
}

double ovr_GetTimeInSeconds() {
  simhmd::Journal().Record("ovr_GetTimeInSeconds");
  // While a session lasts, time comes from the compositor that also predicts the display times.
  // Without one, the steady clock stands in.
  if (g_session) return g_session->headset->Compositor().Now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ovr_GetPredictedDisplayTime(ovrSession session, long long frameIndex) {
  simhmd::Journal().Record("ovr_GetPredictedDisplayTime");
  if (!Valid(session)) return 0.0;
  // The frame index plays no part: every request gets the next display time.
  return session->headset->Compositor().NextDisplayTime();
}

ovrTrackingState ovr_GetTrackingState(ovrSession session, double absTime, bool latencyMarker) {
  simhmd::Journal().Record("ovr_GetTrackingState");
  ovrTrackingState state{};
  state.HeadPose.ThePose.Orientation.w = 1.0f;
  // The early return leaves the status flags at 0, which tells the caller that the identity pose
  // is not tracked.
  if (!Valid(session)) return state;
  // The simulated head rests at the origin of either origin type.
  state.HeadPose.ThePose = ToOvr(session->headset->Tracker().HeadAt(absTime));
  state.HeadPose.TimeInSeconds = absTime;
  state.StatusFlags = 0x3;  // orientation and position tracked
  return state;
}

// Predicts the display time, takes the head pose for it and mounts each eye offset on that pose.
// An unturned head at x = 0.10 with an eye offset of 0.03 puts the eye at 0.13. It goes through
// the public calls, so each of them is journalled too, and for an unknown session the identity
// head returns the offsets unchanged.
void ovr_GetEyePoses2(ovrSession session, long long frameIndex, bool latencyMarker, const ovrPosef hmdToEyePose[2],
                      ovrPosef outEyePoses[2], double* outSensorSampleTime) {
  simhmd::Journal().Record("ovr_GetEyePoses2");
  simhmd::Journal().poseFrameIndex = frameIndex;
  double displayTime = ovr_GetPredictedDisplayTime(session, frameIndex);
  ovrTrackingState state = ovr_GetTrackingState(session, displayTime, latencyMarker);
  simhmd::Pose head = FromOvr(state.HeadPose.ThePose);
  for (int eye = 0; eye < 2; ++eye) outEyePoses[eye] = ToOvr(simhmd::Compose(head, FromOvr(hmdToEyePose[eye])));
  if (outSensorSampleTime) *outSensorSampleTime = ovr_GetTimeInSeconds();
}

ovrResult ovr_SubmitFrame2(ovrSession session, long long frameIndex, const ovrViewScaleDesc* viewScale,
                           ovrLayerHeader const* const* layers, unsigned layerCount) {
  // Stored before the call can be refused, so the index is known for failed submits as well.
  simhmd::Journal().submitFrameIndex = frameIndex;
  if (simhmd::Journal().Record("ovr_SubmitFrame2")) return ovrError_InvalidParameter;
  if (!Valid(session)) return ovrError_InvalidSession;
  if (layerCount > 0 && !layers) return ovrError_InvalidParameter;
  simhmd::Compositor& compositor = session->headset->Compositor();
  for (unsigned i = 0; i < layerCount; ++i) {
    const ovrLayerHeader* header = layers[i];
    // Null entries and other layer types are passed over without an error. The type test must come
    // before the cast, since only this type has the layout read below.
    if (!header || header->Type != ovrLayerType_EyeFov) continue;
    const auto* layer = reinterpret_cast<const ovrLayerEyeFov*>(header);
    for (int eye = 0; eye < 2; ++eye) {
      ovrTextureSwapChain chain = layer->ColorTexture[eye];
      if (!Valid(session, chain) || !chain->committedSinceSubmit || chain->committed < 0) continue;
      // The committed image is sent, not `current`, which is the one the application draws next.
      compositor.SubmitEye(eye, chain->textures[size_t(chain->committed)].get());
      chain->committedSinceSubmit = false;
    }
  }
  // The frame ends even if no layer gave an image. The wait after it holds the caller until the
  // refresh and so paces its loop.
  compositor.EndFrame();
  compositor.WaitForRefresh();
  return ovrSuccess;
}

ovrResult ovr_GetAudioDeviceOutGuid(ovrAudioGuid* guid) {
  simhmd::Journal().Record("ovr_GetAudioDeviceOutGuid");
  if (!guid) return ovrError_InvalidParameter;
  // The result is an error even with a valid pointer; the cleared bytes only keep the caller from
  // reading leftovers.
  std::memset(guid->Bytes, 0, sizeof guid->Bytes);
  return ovrError_NoHmd;
}

// Needs no session, makes no journal entry and does not read the modifier flags. The matrix may
// start uninitialised because the helper writes all 16 elements.
ovrMatrix4f ovrMatrix4f_Projection(ovrFovPort fov, float znear, float zfar, unsigned projectionModFlags) {
  ovrMatrix4f m;
  simhmd::ProjectionColumnMajorRows(simhmd::FovTangents{fov.UpTan, fov.DownTan, fov.LeftTan, fov.RightTan}, znear, zfar,
                                    m.M);
  return m;
}
