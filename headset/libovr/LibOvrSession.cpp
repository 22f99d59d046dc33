/*
 * Drives a headset through LibOVR. Create starts the runtime, opens the session and builds a swap
 * chain per eye. A frame then runs from BeginFrame, which samples the poses and fills layer_,
 * through GetEyeView, drawing and CommitEye for both eyes, to EndFrame, which submits that same
 * layer. The order matters because a commit moves the chain on to its next image, and because the
 * submitted poses must be those the eyes were drawn with.
 */
#include "headset/libovr/LibOvrSession.h"

#include <cstring>

#include "device/RenderDevice.h"
#include "gpu/RefPtr.h"

namespace headset {

LibOvrSession::LibOvrSession(device::RenderDevice& device) : HeadsetSession(device) {}

LibOvrSession::~LibOvrSession() { Shutdown(); }

bool LibOvrSession::Create() {
  ovrInitParams params{};
  params.Flags = ovrInit_RequestVersion;
  // Honoured because ovrInit_RequestVersion is set; without that flag the runtime ignores the
  // field.
  params.RequestedMinorVersion = 18;
  params.LogCallback = nullptr;
  params.UserData = 0;
  params.ConnectionTimeoutMS = 0;
  // LibOVR results are negative on failure, while positive values are qualified successes, hence
  // the tests against zero.
  if (ovr_Initialize(&params) < 0) return false;
  // Set before ovr_Create, so that a failure there still leaves Shutdown the ovr_Shutdown call to
  // make.
  initialized_ = true;
  if (ovr_Create(&session_, &adapterId_) < 0) return false;
  hmdDesc_ = ovr_GetHmdDesc(session_);
  for (int eye = 0; eye < 2; ++eye) {
    ovrSizei size = ovr_GetFovTextureSize(session_, static_cast<ovrEyeType>(eye), hmdDesc_.DefaultEyeFov[eye], 1.0f);
    // CreateEyeChain takes its texture size from these members, so they must hold this eye's size
    // before it is called.
    width_ = size.w;
    height_ = size.h;
    // Stored before its chain exists so Shutdown finds it whatever happens.
    eyeChains_[eye] = std::make_unique<EyeSwapChain>();
    eyeChains_[eye]->session = session_;
    if (!CreateEyeChain(*eyeChains_[eye])) return false;
    viewports_[eye].Pos = {0, 0};
    viewports_[eye].Size = size;
  }
  ovr_SetTrackingOriginType(session_, ovrTrackingOrigin_FloorLevel);
  frameIndex_ = 0;
  return true;
}

bool LibOvrSession::CreateEyeChain(EyeSwapChain& eyeChain) {
  ovrTextureSwapChainDesc desc{};
  desc.Type = ovrTexture_2D;
  desc.Format = OVR_FORMAT_R8G8B8A8_UNORM_SRGB;
  desc.ArraySize = 1;
  desc.Width = width_;
  desc.Height = height_;
  desc.MipLevels = 1;
  desc.SampleCount = 1;
  desc.StaticImage = false;
  // The chain's format is sRGB; typeless textures are what let the views below name the UNORM
  // format instead.
  desc.MiscFlags = ovrTextureMisc_DX_Typeless;
  desc.BindFlags = ovrTextureBind_DX_RenderTarget;
  if (ovr_CreateTextureSwapChainDX(session_, device_.GetDevice(), &desc, &eyeChain.chain) < 0) return false;
  int length = 0;
  ovr_GetTextureSwapChainLength(session_, eyeChain.chain, &length);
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
    ovr_GetTextureSwapChainBufferDX(session_, eyeChain.chain, i, texture.Put());
    if (texture && device_.GetDevice())
      device_.GetDevice()->CreateRenderTargetView(texture.get(), &viewDesc, eyeChain.views[i].Put());
    // Advances even where a texture or view could not be had, so CurrentView may find a null view
    // at an index within count.
    eyeChain.count = i + 1;
  }
  return true;
}

bool LibOvrSession::Shutdown() {
  for (std::unique_ptr<EyeSwapChain>& eyeChain : eyeChains_) {
    if (!eyeChain) continue;
    // Our views of the chain's textures go before the chain.
    for (gpu::RefPtr<gpu::RenderTargetView>& view : eyeChain->views) view.Reset();
    eyeChain->count = 0;
    if (eyeChain->chain) ovr_DestroyTextureSwapChain(session_, eyeChain->chain);
    eyeChain.reset();
  }
  // The chains belong to the session, so they are destroyed above while it still exists, and
  // ovr_Shutdown comes last. Handles and flags are cleared on the way, which makes a second call,
  // such as the destructor's, do nothing.
  if (session_) {
    ovr_Destroy(session_);
    session_ = nullptr;
  }
  if (initialized_) {
    ovr_Shutdown();
    initialized_ = false;
  }
  return true;
}

void LibOvrSession::GetEyeImageSize(uint32_t& outWidth, uint32_t& outHeight) {
  outWidth = static_cast<uint32_t>(width_);
  outHeight = static_cast<uint32_t>(height_);
}

bool LibOvrSession::ShouldQuit() {
  ovrSessionStatus status{};
  // Once true the answer sticks and the runtime is no longer asked; a failed query keeps the
  // earlier answer.
  if (!shouldQuit_ && session_ && ovr_GetSessionStatus(session_, &status) >= 0) shouldQuit_ = status.ShouldQuit;
  return shouldQuit_;
}

bool LibOvrSession::BeginFrame() {
  ovrSessionStatus status{};
  ovr_GetSessionStatus(session_, &status);
  // Done before the poses are read, so this frame already uses the new origin.
  if (status.ShouldRecenter) ovr_RecenterTrackingOrigin(session_);
  shouldQuit_ = shouldQuit_ || status.ShouldQuit;
  for (int eye = 0; eye < 2; ++eye) {
    // Read again each frame because the eye offsets can change while running, for instance when
    // the user adjusts the lens spacing.
    renderDescs_[eye] = ovr_GetRenderDesc2(session_, static_cast<ovrEyeType>(eye), hmdDesc_.DefaultEyeFov[eye]);
  }
  ovrPosef hmdToEye[2] = {renderDescs_[0].HmdToEyePose, renderDescs_[1].HmdToEyePose};
  double sensorSampleTime = 0.0;
  // The index must match the one EndFrame submits, as the runtime predicts the poses for that
  // frame's display time. Passing true marks this moment as the sample time for latency
  // measurement.
  ovr_GetEyePoses2(session_, static_cast<long long>(frameIndex_), true, hmdToEye, eyePoses_, &sensorSampleTime);

  std::memset(&layer_, 0, sizeof layer_);
  layer_.Header.Type = ovrLayerType_EyeFov;
  layer_.Header.Flags = 0;
  for (int eye = 0; eye < 2; ++eye) {
    layer_.ColorTexture[eye] = eyeChains_[eye] ? eyeChains_[eye]->chain : nullptr;
    layer_.Viewport[eye] = viewports_[eye];
    layer_.Fov[eye] = hmdDesc_.DefaultEyeFov[eye];
    // The runtime reprojects from this pose to the newest one, so it has to be the pose GetEyeView
    // hands out for drawing.
    layer_.RenderPose[eye] = eyePoses_[eye];
  }
  layer_.SensorSampleTime = sensorSampleTime;
  return status.IsVisible;
}

// The runtime chooses the current image and changes it after a commit, so the index is asked for
// at each call and not kept.
gpu::RenderTargetView* LibOvrSession::CurrentView(int eye) {
  EyeSwapChain* eyeChain = (eye == 0 || eye == 1) ? eyeChains_[eye].get() : nullptr;
  if (!eyeChain || !eyeChain->chain) return nullptr;
  int index = -1;
  if (ovr_GetTextureSwapChainCurrentIndex(session_, eyeChain->chain, &index) < 0) return nullptr;
  if (index < 0 || index >= eyeChain->count) return nullptr;
  return eyeChain->views[index].get();
}

void LibOvrSession::GetEyeView(int eye, headset::EyePose& pose, headset::EyeFov& fov) {
  static constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  gpu::RenderTargetView* view = CurrentView(eye);
  // Wipes the current image, so GetEyeView or GetEyeData must come before the eye's drawing, never
  // after it.
  if (view && device_.GetContext()) device_.GetContext()->ClearRenderTargetView(view, kClear);
  pose = headset::MakeEyePose(eyePoses_[eye].Orientation, eyePoses_[eye].Position);
  const ovrFovPort& f = renderDescs_[eye].Fov;
  fov.upTan = f.UpTan;
  fov.downTan = f.DownTan;
  fov.leftTan = f.LeftTan;
  fov.rightTan = f.RightTan;
}

EyeData LibOvrSession::GetEyeData(int eye, float, float) {
  PoseAndFov data;
  GetEyeView(eye, data.pose, data.fov);
  return data;
}

render::DrawTarget LibOvrSession::SetEyeTarget(int eye) {
  // The viewports start at (0, 0) and cover each eye's whole texture.
  return {CurrentView(eye), static_cast<uint32_t>(viewports_[eye].Size.w),
          static_cast<uint32_t>(viewports_[eye].Size.h)};
}

void LibOvrSession::CommitEye(int eye) {
  // Until the commit the runtime does not see the new picture; EndFrame shows the image last
  // committed.
  if (eyeChains_[eye] && eyeChains_[eye]->chain) ovr_CommitTextureSwapChain(session_, eyeChains_[eye]->chain);
}

bool LibOvrSession::EndFrame() {
  const ovrLayerHeader* layers[1] = {&layer_.Header};
  // A hidden application gets the positive ovrSuccess_NotVisible, which counts as success here and
  // advances the index. After a failure the next BeginFrame reuses the same index.
  if (ovr_SubmitFrame2(session_, static_cast<long long>(frameIndex_), nullptr, layers, 1) < 0) return false;
  ++frameIndex_;
  return true;
}

}  // namespace headset
