#include "headset/libovr/LibOvrSession.h"

#include <cstring>

#include "device/RenderDevice.h"
#include "render/TargetBinding.h"
#include "gpu/RefPtr.h"
#include "gpu/ReleaseIfPresent.h"

LibOvrSession::LibOvrSession(RenderDevice& device) : device(device) {}

LibOvrSession::~LibOvrSession() { Shutdown(); }

bool LibOvrSession::Create() {
  ovrInitParams params{};
  params.Flags = ovrInit_RequestVersion;
  params.RequestedMinorVersion = 18;
  params.LogCallback = nullptr;
  params.UserData = 0;
  params.ConnectionTimeoutMS = 0;
  if (ovr_Initialize(&params) < 0) return false;
  initialized = true;
  if (ovr_Create(&session, &adapterId) < 0) return false;
  hmdDesc = ovr_GetHmdDesc(session);
  for (int eye = 0; eye < 2; ++eye) {
    ovrSizei size = ovr_GetFovTextureSize(session, static_cast<ovrEyeType>(eye), hmdDesc.DefaultEyeFov[eye], 1.0f);
    width = size.w;
    height = size.h;
    // Stored before its chain exists so Shutdown finds it whatever happens.
    eyeChains[eye] = new EyeSwapChain;
    eyeChains[eye]->session = session;
    if (!CreateEyeChain(*eyeChains[eye])) return false;
    viewports[eye].Pos = {0, 0};
    viewports[eye].Size = size;
  }
  ovr_SetTrackingOriginType(session, ovrTrackingOrigin_FloorLevel);
  frameIndex = 0;
  return true;
}

bool LibOvrSession::CreateEyeChain(EyeSwapChain& eyeChain) {
  ovrTextureSwapChainDesc desc{};
  desc.Type = ovrTexture_2D;
  desc.Format = OVR_FORMAT_R8G8B8A8_UNORM_SRGB;
  desc.ArraySize = 1;
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.SampleCount = 1;
  desc.StaticImage = false;
  desc.MiscFlags = ovrTextureMisc_DX_Typeless;
  desc.BindFlags = ovrTextureBind_DX_RenderTarget;
  if (ovr_CreateTextureSwapChainDX(session, device.GetDevice(), &desc, &eyeChain.chain) < 0) return false;
  int length = 0;
  ovr_GetTextureSwapChainLength(session, eyeChain.chain, &length);
  // The view list has room for kMaxImages; a longer chain could not be drawn
  // into whole, so it is refused rather than written past the list.
  if (length < 0 || length > EyeSwapChain::kMaxImages) return false;
  // The shader output is stored unchanged in textures the runtime reads as
  // sRGB: the views are plain UNORM over the typeless textures.
  gpu::RenderTargetViewDesc viewDesc;
  viewDesc.Format = gpu::kFormatR8G8B8A8Unorm;
  viewDesc.MipSlice = 0;
  for (int i = 0; i < length; ++i) {
    gpu::RefPtr<gpu::Texture2D> texture;
    ovr_GetTextureSwapChainBufferDX(session, eyeChain.chain, i, texture.Put());
    gpu::RenderTargetView* view = nullptr;
    if (texture && device.GetDevice()) device.GetDevice()->CreateRenderTargetView(texture.get(), &viewDesc, &view);
    eyeChain.views[i] = view;
    eyeChain.count = i + 1;
  }
  return true;
}

bool LibOvrSession::Shutdown() {
  for (EyeSwapChain*& eyeChain : eyeChains) {
    if (!eyeChain) continue;
    for (int32_t i = 0; i < eyeChain->count; ++i) ReleaseIfPresent(eyeChain->views[i]);
    eyeChain->count = 0;
    if (eyeChain->chain) ovr_DestroyTextureSwapChain(session, eyeChain->chain);
    delete eyeChain;
    eyeChain = nullptr;
  }
  if (session) {
    ovr_Destroy(session);
    session = nullptr;
  }
  if (initialized) {
    ovr_Shutdown();
    initialized = false;
  }
  return true;
}

void LibOvrSession::GetEyeImageSize(uint32_t& outWidth, uint32_t& outHeight) {
  outWidth = static_cast<uint32_t>(width);
  outHeight = static_cast<uint32_t>(height);
}

bool LibOvrSession::ShouldQuit() {
  ovrSessionStatus status{};
  if (!shouldQuit && session && ovr_GetSessionStatus(session, &status) >= 0) shouldQuit = status.ShouldQuit;
  return shouldQuit;
}

bool LibOvrSession::BeginFrame() {
  ovrSessionStatus status{};
  ovr_GetSessionStatus(session, &status);
  if (status.ShouldRecenter) ovr_RecenterTrackingOrigin(session);
  shouldQuit = shouldQuit || status.ShouldQuit;
  for (int eye = 0; eye < 2; ++eye) {
    renderDescs[eye] = ovr_GetRenderDesc2(session, static_cast<ovrEyeType>(eye), hmdDesc.DefaultEyeFov[eye]);
  }
  ovrPosef hmdToEye[2] = {renderDescs[0].HmdToEyePose, renderDescs[1].HmdToEyePose};
  double sensorSampleTime = 0.0;
  ovr_GetEyePoses2(session, static_cast<long long>(frameIndex), true, hmdToEye, eyePoses, &sensorSampleTime);

  std::memset(&layer, 0, sizeof layer);
  layer.Header.Type = ovrLayerType_EyeFov;
  layer.Header.Flags = 0;
  for (int eye = 0; eye < 2; ++eye) {
    layer.ColorTexture[eye] = eyeChains[eye] ? eyeChains[eye]->chain : nullptr;
    layer.Viewport[eye] = viewports[eye];
    layer.Fov[eye] = hmdDesc.DefaultEyeFov[eye];
    layer.RenderPose[eye] = eyePoses[eye];
  }
  layer.SensorSampleTime = sensorSampleTime;
  return status.IsVisible;
}

gpu::RenderTargetView* LibOvrSession::CurrentView(int eye) {
  EyeSwapChain* eyeChain = (eye == 0 || eye == 1) ? eyeChains[eye] : nullptr;
  if (!eyeChain || !eyeChain->chain) return nullptr;
  int index = -1;
  if (ovr_GetTextureSwapChainCurrentIndex(session, eyeChain->chain, &index) < 0) return nullptr;
  if (index < 0 || index >= eyeChain->count) return nullptr;
  return eyeChain->views[index];
}

void LibOvrSession::GetEyeView(int eye, vell::EyePose& pose, vell::EyeFov& fov) {
  static constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  gpu::RenderTargetView* view = CurrentView(eye);
  if (view && device.GetContext()) device.GetContext()->ClearRenderTargetView(view, kClear);
  pose = vell::MakeEyePose(eyePoses[eye].Orientation, eyePoses[eye].Position);
  const ovrFovPort& f = renderDescs[eye].Fov;
  fov.upTan = f.UpTan;
  fov.downTan = f.DownTan;
  fov.leftTan = f.LeftTan;
  fov.rightTan = f.RightTan;
}

void LibOvrSession::SetEyeTarget(int eye) {
  // The viewports start at (0, 0) and cover each eye's whole texture.
  BindWholeTarget(device.GetContext(), CurrentView(eye), nullptr, static_cast<uint32_t>(viewports[eye].Size.w),
                  static_cast<uint32_t>(viewports[eye].Size.h));
}

void LibOvrSession::CommitEye(int eye) {
  if (eyeChains[eye] && eyeChains[eye]->chain) ovr_CommitTextureSwapChain(session, eyeChains[eye]->chain);
}

bool LibOvrSession::EndFrame() {
  const ovrLayerHeader* layers[1] = {&layer.Header};
  if (ovr_SubmitFrame2(session, static_cast<long long>(frameIndex), nullptr, layers, 1) < 0) return false;
  ++frameIndex;
  return true;
}
