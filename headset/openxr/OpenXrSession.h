// The headset session of demo_openxr: one OpenXR instance, system and session
// over XR_KHR_vulkan_enable2, a swap chain per eye whose images the runtime
// makes on our device, the views located once per frame, and one projection
// layer submitted per frame while the runtime wants pictures.
//
// The runtime makes our Vulkan instance and device, so it is reached in two
// steps: Connect (instance and system) before the GPU device exists, Create
// (session, space, swap chains) after. The runtime, not the program, decides
// when the session runs; the frame calls do nothing outside a running session,
// so the show's clock goes on whatever the session's state. Its eye data is of
// the pose-and-field-of-view shape (GetEyeView).
#pragma once

#include <cstdint>
#include <vector>

#include "headset/HeadsetSession.h"
#include "headset/openxr/EyeImages.h"
#include "headset/openxr/SessionLifecycle.h"
#include "headset/openxr/XrHeaders.h"
#include "headset/openxr/XrVulkanCreator.h"
#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"
#include "render/DrawTarget.h"

namespace headset {

class OpenXrSession final : public HeadsetSession {
 public:
  explicit OpenXrSession(device::RenderDevice& device);
  ~OpenXrSession() override;

  // Instance and head-mounted system; prints the runtime's name and version.
  // False (with a message) when there is no runtime, it fails to load, or it
  // has no headset.
  bool Connect() override;
  // Makes the GPU's Vulkan instance and device once Connect succeeded.
  gpu::VulkanCreator* VulkanCreator() override { return &vulkan_; }
  // Session, reference space and both eye swap chains on the device made
  // through VulkanCreator. False at the first step that fails.
  bool Create() override;
  // Releases whatever Connect and Create made, in any state. Returns true.
  bool Shutdown() override;
  void GetEyeImageSize(uint32_t& width, uint32_t& height) override;

  // Handles the runtime's events, then, while the session runs, waits for and
  // begins a frame and, when the runtime wants a picture, locates the views
  // and acquires both eyes' images. True when this frame's eyes are drawn.
  bool BeginFrame() override;
  // The runtime wants this frame's pictures: its session runs and it asked
  // for them (shouldRender), and both eyes' images are acquired.
  bool WantsEyeImages() override { return drawing_; }
  // GetEyeView's pose and field of view; the planes are the frame code's.
  EyeData GetEyeData(int eye, float nearPlane, float farPlane) override;
  // The eye's located pose and field of view; also clears its image to
  // (0, 0, 0, 0).
  void GetEyeView(int eye, headset::EyePose& pose, headset::EyeFov& fov);
  // Copies the scene's depth into the eye's depth image, where the runtime
  // takes depth; it goes with the projection view of a frame whose both eyes
  // have it, with the planes GetEyeData was given.
  void SubmitEyeDepth(int eye, gpu::Texture2D* depth) override;
  bool TakesEyeDepth() const override { return eyes_[0].TakesDepth() || eyes_[1].TakesDepth(); }
  // The eye's acquired image (or our own, copied into it at CommitEye), or
  // no view outside a drawn frame.
  render::DrawTarget SetEyeTarget(int eye) override;
  // Hands the drawn image (and depth) back to the runtime.
  void CommitEye(int eye) override;
  // Ends a begun frame: with the projection layer when its eyes were drawn,
  // with no layer otherwise.
  bool EndFrame() override;

  // The runtime decides when the show ends: the user's quit is passed on as
  // RequestExit, and the show goes on until Finished.
  bool ShowGoesOn(bool quitRequested) override;
  // Esc or the mirror window closing: asks the runtime to end the session;
  // the program ends when the runtime says the session is over.
  void RequestExit();
  // The runtime ended the session for good, or the instance is lost.
  bool Finished() const { return lifecycle_.Finished(); }

 private:
  bool Check(XrResult result, const char* call);
  bool PickViews();
  bool PickSpace();
  // The scene's depth format where the runtime takes depth of it; 0 otherwise.
  int64_t PickDepthFormat(const std::vector<int64_t>& formats) const;
  void PollEvents();
  void OnStateChanged(XrSessionState state);
  gpu::RenderTargetView* CurrentView(int eye);

  XrVulkanCreator vulkan_;
  SessionLifecycle lifecycle_;
  XrInstance instance_ = XR_NULL_HANDLE;
  XrSystemId system_ = XR_NULL_SYSTEM_ID;
  XrSession session_ = XR_NULL_HANDLE;
  XrSpace space_ = XR_NULL_HANDLE;
  XrEnvironmentBlendMode blendMode_ = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  bool formatList_ = false;   // XR_KHR_vulkan_swapchain_format_list enabled
  bool depthLayers_ = false;  // XR_KHR_composition_layer_depth enabled
  openxr::EyeImages eyes_[2];
  float nearPlane_ = 1.0f;  // the planes of the eyes' projections, for their depth
  float farPlane_ = 3000.0f;
  XrView views_[2] = {};  // the last located views; a head at rest before the first
  XrTime displayTime_ = 0;
  bool frameBegun_ = false;  // xrBeginFrame succeeded; xrEndFrame is owed
  bool drawing_ = false;     // this frame's views were located and its images acquired
  bool exitRequested_ = false;
};

}  // namespace headset
