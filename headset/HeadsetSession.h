// The frame loop's view of the head-mounted display: one interface that every
// headset session implements (LibOVR-shaped, OpenVR-shaped, OpenXR, and the
// offscreen one of the tests and the capture tool).
//
// Runtimes hand out an eye's viewing data in one of two shapes, so the eye
// data is a value of either shape (EyeData): a pose and a field of view, from
// which the frame code builds the view and the projection, or eye-to-head and
// head matrices with the runtime's own projection. A session hands out the
// shape its runtime speaks, through the runtime-named operations it keeps
// (GetEyeView, or GetEyeTransforms then GetProjection); the frame code turns
// either into matrices.
//
// Per frame: BeginFrame; where WantsEyeImages, for eye 0, then eye 1:
// GetEyeData, scene pass into the eye-size targets, SubmitEyeDepth,
// SetEyeTarget, post-processing chain, CommitEye; EndFrame. Eye index: 0
// left, 1 right.
//
// SetEyeTarget gives the eye's image for this frame (its view and size) and
// binds nothing: the frame code hands it to the post-processing chain, which
// draws into it as the single render target, no depth buffer, a viewport over
// the whole image and depth range 0 to 1.
#pragma once

#include <cstdint>
#include <variant>

#include "headset/EyePose.h"
#include "geometry/Matrix.h"
#include "render/DrawTarget.h"

namespace device {
class RenderDevice;
}
namespace gpu {
class Texture2D;
class VulkanCreator;
}  // namespace gpu

namespace headset {

// Eye data of the pose-and-field-of-view shape.
struct PoseAndFov {
  EyePose pose;
  EyeFov fov;
};

// Eye data of the eye-transform shape, all in row-vector form: the
// eye-to-head matrix (its vertical offset already raised), the head pose and
// the runtime's projection for the planes the frame code asked for.
struct EyeTransforms {
  geometry::Matrix4 eyeToHead = geometry::Identity();
  geometry::Matrix4 head = geometry::Identity();
  geometry::Matrix4 projection = geometry::Identity();
};

using EyeData = std::variant<PoseAndFov, EyeTransforms>;

class HeadsetSession {
 public:
  explicit HeadsetSession(device::RenderDevice& device) : device_(device) {}
  HeadsetSession(const HeadsetSession&) = delete;
  HeadsetSession& operator=(const HeadsetSession&) = delete;
  virtual ~HeadsetSession() = default;

  // A runtime that makes the GPU's Vulkan instance and device is reached
  // before the device exists: Connect, then the device is made through
  // VulkanCreator. False: the loop shows "Error creating VR!" and ends. The
  // default, for a runtime that works on the device the program made: nothing
  // to reach yet (true) and no creator (the GPU layer makes its own).
  virtual bool Connect() { return true; }
  virtual gpu::VulkanCreator* VulkanCreator() { return nullptr; }

  // Connects to the runtime (where Connect did not) and makes both eye
  // images. False: the loop shows "Error creating VR!" and ends; only
  // Shutdown and destruction follow.
  virtual bool Create() = 0;
  // Releases the eye images and ends the connection; harmless after a failed
  // or partial Create, and when called again. Returns true.
  virtual bool Shutdown() = 0;
  // W and H for every eye-size render target; asked once, after Create.
  virtual void GetEyeImageSize(uint32_t& width, uint32_t& height) = 0;
  // Updates tracking for this frame; both eyes' data come from it.
  virtual bool BeginFrame() = 0;
  // Whether this frame's eyes are to be drawn, asked after BeginFrame. A
  // runtime that decides when it shows pictures may want none (its session
  // does not run, or it shows nothing now): the frame code then draws
  // nothing and only ends the frame. The default: every frame is drawn.
  virtual bool WantsEyeImages() { return true; }
  // The eye's viewing data for this frame; a projection is made for the given
  // planes. A pose-and-field-of-view session also clears the eye's current
  // image to (0, 0, 0, 0), as its runtime hands out images as they were left.
  virtual EyeData GetEyeData(int eye, float nearPlane, float farPlane) = 0;
  // The scene's depth for the eye after its scene pass, the planes those
  // GetEyeData was given, for a runtime that reprojects late frames with
  // depth. The default: a runtime that takes none.
  virtual void SubmitEyeDepth(int /*eye*/, gpu::Texture2D* /*depth*/) {}
  // Whether SubmitEyeDepth copies the depth out, asked after Create: the
  // scene's depth is then made to be copied from.
  virtual bool TakesEyeDepth() const { return false; }
  // The eye's image for this frame, which the post-processing chain draws
  // into; an image that is missing comes as no view.
  virtual render::DrawTarget SetEyeTarget(int eye) = 0;
  // Hands the eye's image, as given by SetEyeTarget this frame, to the runtime.
  virtual void CommitEye(int eye) = 0;
  // The frame is complete on the runtime's side.
  virtual bool EndFrame() = 0;

  // The runtime asked the program to quit (its user left from its menu). The
  // default: a runtime that never asks.
  virtual bool ShouldQuit() { return false; }
  // Whether the loop runs another frame, asked before the music clock is
  // looked at; `quitRequested`: the user asked to quit (Esc, the window
  // closed, a stop signal). The default ends the show at once on the user's
  // request, and otherwise when the runtime asks to quit. A runtime that
  // decides when its session ends takes the user's request as a request to
  // it and ends the show when it says so.
  virtual bool ShowGoesOn(bool quitRequested) { return !quitRequested && !ShouldQuit(); }

 protected:
  device::RenderDevice& device_;
};

}  // namespace headset
