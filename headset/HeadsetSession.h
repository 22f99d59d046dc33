// The frame loop's view of the head-mounted display.
//
// Two runtimes, two shapes, one frame code:
//  - HeadsetSession below is the abstract base the eye-and-head-matrix runtime
//    (OpenVrSession) derives from. Its virtual slots keep this order: destructor,
//    Create, Shutdown, GetEyeImageSize, BeginFrame, EndFrame, GetEyeTransforms,
//    SetEyeTarget, CommitEye, GetProjection; all but the destructor are pure.
//  - The pose-and-field-of-view runtime (LibOvrSession) is a plain class with
//    no base and no virtual operations. It has Create, Shutdown,
//    GetEyeImageSize, BeginFrame, EndFrame, SetEyeTarget and CommitEye with the
//    same signatures and meaning, and instead of GetEyeTransforms and
//    GetProjection one operation
//        void GetEyeView(int eye, headset::EyePose& pose, headset::EyeFov& fov);
//    which also clears the eye's current image to (0, 0, 0, 0).
// The frame code (scene/FrameRenderer.h) is written once as a template over the
// session type; the two concepts at the end of this header tell it which eye
// data a session delivers, so each program builds its own world-from-eye
// product and nothing virtual is added to either runtime.
//
// Per frame: BeginFrame; for eye 0, then eye 1: eye data, scene pass into the
// eye-size targets, SetEyeTarget, post-processing chain, CommitEye; EndFrame.
// Eye index: 0 left, 1 right.
//
// SetEyeTarget gives the eye's image for this frame (its view and size) and
// binds nothing: the frame code hands it to the post-processing chain, which
// draws into it as the single render target, no depth buffer, a viewport over
// the whole image and depth range 0 to 1.
#pragma once

#include <concepts>
#include <cstdint>

#include "headset/EyePose.h"
#include "geometry/Matrix.h"
#include "render/DrawTarget.h"

namespace device {
class RenderDevice;
}

namespace headset {

class HeadsetSession {
 public:
  explicit HeadsetSession(device::RenderDevice& device) : device_(device) {}
  HeadsetSession(const HeadsetSession&) = delete;
  HeadsetSession& operator=(const HeadsetSession&) = delete;

  virtual ~HeadsetSession() {}
  // Connects to the runtime and makes both eye images. False: the loop shows
  // "Error creating VR!" and ends; only Shutdown and destruction follow.
  virtual bool Create() = 0;
  // Releases the eye images and ends the connection; harmless after a failed
  // or partial Create. Returns true.
  virtual bool Shutdown() = 0;
  // W and H for every eye-size render target; asked once, after Create.
  virtual void GetEyeImageSize(uint32_t& width, uint32_t& height) = 0;
  // Updates tracking for this frame; both eyes' data come from it.
  virtual bool BeginFrame() = 0;
  // The frame is complete on the runtime's side.
  virtual bool EndFrame() = 0;
  // Eye-to-head matrix (vertical offset already raised) and head pose, both
  // in row-vector form.
  virtual void GetEyeTransforms(int eye, geometry::Matrix4& eyeMatrix, geometry::Matrix4& headMatrix) = 0;
  // The eye's image for this frame, which the post-processing chain draws
  // into; an image that is missing comes as no view.
  virtual render::DrawTarget SetEyeTarget(int eye) = 0;
  // Hands the eye's image, as given by SetEyeTarget this frame, to the runtime.
  virtual void CommitEye(int eye) = 0;
  // The eye's projection for the given planes, in row-vector form.
  virtual void GetProjection(int eye, geometry::Matrix4& matrix, float nearPlane, float farPlane) = 0;

 protected:
  device::RenderDevice& device_;
};

// The operations the frame code calls on every session.
template <class S>
concept HeadsetFrameSession = requires(S& s, int eye, uint32_t& size) {
  { s.BeginFrame() } -> std::convertible_to<bool>;
  { s.EndFrame() } -> std::convertible_to<bool>;
  { s.SetEyeTarget(eye) } -> std::same_as<render::DrawTarget>;
  s.CommitEye(eye);
  s.GetEyeImageSize(size, size);
};

// Sessions that deliver a pose and a field of view per eye.
template <class S>
concept PoseAndFovSession = HeadsetFrameSession<S> &&
    requires(S& s, int eye, headset::EyePose& pose, headset::EyeFov& fov) {
  s.GetEyeView(eye, pose, fov);
};

// Sessions that deliver eye-to-head and head matrices plus a projection.
template <class S>
concept EyeTransformSession = HeadsetFrameSession<S> && requires(S& s, int eye, geometry::Matrix4& m) {
  s.GetEyeTransforms(eye, m, m);
  s.GetProjection(eye, m, 1.0f, 1.0f);
};

// Sessions whose runtime makes the GPU's Vulkan instance and device: reached
// (Connect) before the device exists, which is then made through VulkanCreator.
template <class S>
concept RuntimeMadeDeviceSession = requires(S& s) {
  { s.Connect() } -> std::convertible_to<bool>;
  s.VulkanCreator();
};

// Sessions whose runtime decides when the show may end: a quit from the user
// is a request (RequestExit), and the loop ends once Finished says so.
template <class S>
concept ExitRequestingSession = requires(S& s) {
  s.RequestExit();
  { s.Finished() } -> std::convertible_to<bool>;
};

// Whether the loop runs another frame, before the music clock is looked at.
template <class S>
bool ShowGoesOn(S& session, bool quitRequested) {
  if constexpr (ExitRequestingSession<S>) {
    if (quitRequested) session.RequestExit();
    return !session.Finished();
  } else {
    if (quitRequested) return false;
    // A runtime may end the show itself, as when its user quits from its menu.
    if constexpr (requires { session.ShouldQuit(); }) return !session.ShouldQuit();
    return true;
  }
}

}  // namespace headset
