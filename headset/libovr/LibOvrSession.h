// The headset session of demo_ovr: one LibOVR session, one texture swap chain
// per eye on the program's device, eye poses read once per frame, and one
// eye-field-of-view layer submitted per frame. The post-processing chain draws
// straight into the eye's current swap-chain texture. Its eye data is of the
// pose-and-field-of-view shape (GetEyeView).
#pragma once

#include <cstdint>
#include <memory>

#include "headset/HeadsetSession.h"
#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"
#include "render/DrawTarget.h"
#include "hmdapi/LibOvr.h"

namespace headset {

// One eye's images: the chain and a render-target view of each texture.
struct EyeSwapChain {
  static constexpr int kMaxImages = 16;

  ovrSession session = nullptr;
  ovrTextureSwapChain chain = nullptr;
  gpu::RefPtr<gpu::RenderTargetView> views[kMaxImages];
  int32_t count = 0;
};

class LibOvrSession final : public HeadsetSession {
 public:
  explicit LibOvrSession(device::RenderDevice& device);
  ~LibOvrSession() override;

  // False at the first step that fails; what was made stays for Shutdown.
  bool Create() override;
  // Releases whatever Create made, in any state. Returns true.
  bool Shutdown() override;
  void GetEyeImageSize(uint32_t& width, uint32_t& height) override;
  // Recentres when the runtime asks, then reads this frame's eye poses and
  // refills the layer. Returns whether the application is visible.
  bool BeginFrame() override;
  // GetEyeView's pose and field of view; the planes are the frame code's.
  EyeData GetEyeData(int eye, float nearPlane, float farPlane) override;
  // The eye's pose and field of view; also clears its current image to
  // (0, 0, 0, 0).
  void GetEyeView(int eye, headset::EyePose& pose, headset::EyeFov& fov);
  // The view of the eye's current swap-chain texture and the eye's viewport size.
  render::DrawTarget SetEyeTarget(int eye) override;
  void CommitEye(int eye) override;
  // Submits the layer; frameIndex advances only on success.
  bool EndFrame() override;

  // The runtime asked the application to quit (its user left from its menu).
  // Asks the runtime, so the frame just submitted counts: the loop ends
  // without starting another.
  bool ShouldQuit() override;
  int32_t FrameIndex() const { return frameIndex_; }
  const EyeSwapChain* EyeChain(int eye) const { return eyeChains_[eye].get(); }
  // The view of the texture the eye draws into now, or null.
  gpu::RenderTargetView* CurrentView(int eye);

 private:
  bool CreateEyeChain(EyeSwapChain& eyeChain);

  ovrSession session_ = nullptr;
  ovrGraphicsLuid adapterId_{};
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::unique_ptr<EyeSwapChain> eyeChains_[2];
  ovrHmdDesc hmdDesc_{};
  ovrLayerEyeFov layer_{};
  ovrRecti viewports_[2]{};
  ovrPosef eyePoses_[2]{};
  ovrEyeRenderDesc renderDescs_[2]{};
  int32_t frameIndex_ = 0;
  bool shouldQuit_ = false;
  bool initialized_ = false;  // ovr_Initialize succeeded, so ovr_Shutdown is owed
};

}  // namespace headset
