// The headset session of demo_openvr: a scene application on the
// OpenVR-shaped runtime with two eye textures of its own on the program's
// device, poses waited for once per frame, and each eye submitted as soon as
// its final quad is drawn. The eye textures are sRGB, so the final quad's
// output is encoded on write. Its eye data is of the eye-transform shape
// (GetEyeTransforms, then GetProjection).
#pragma once

#include <cstdint>
#include <memory>

#include "headset/HeadsetSession.h"
#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"
#include "hmdapi/OpenVr.h"

namespace headset {

// One eye's texture and the view drawn through; the texture is released
// first, as the members go in reverse order.
struct EyeTarget {
  gpu::RefPtr<gpu::RenderTargetView> view;
  gpu::RefPtr<gpu::Texture2D> texture;
};

class OpenVrSession final : public HeadsetSession {
 public:
  // Added to the eye's height above the tracking origin.
  static constexpr float kEyeHeightOffset = 1.85f;

  explicit OpenVrSession(device::RenderDevice& device) : HeadsetSession(device) {}
  ~OpenVrSession() override;

  bool Create() override;
  bool Shutdown() override;
  void GetEyeImageSize(uint32_t& width, uint32_t& height) override;
  bool BeginFrame() override;
  bool EndFrame() override;
  // GetEyeTransforms, then GetProjection for the given planes.
  EyeData GetEyeData(int eye, float nearPlane, float farPlane) override;
  // Eye-to-head matrix (vertical offset raised by kEyeHeightOffset) and head
  // pose, both in row-vector form.
  void GetEyeTransforms(int eye, geometry::Matrix4& eyeMatrix, geometry::Matrix4& headMatrix);
  // The runtime's projection for the given planes, in row-vector form.
  void GetProjection(int eye, geometry::Matrix4& matrix, float nearPlane, float farPlane);
  render::DrawTarget SetEyeTarget(int eye) override;
  void CommitEye(int eye) override;

  const EyeTarget* Target(int eye) const { return eyeTargets_[eye].get(); }
  // The runtime sent its quit event (its user left from its menu). Takes the
  // events that came since the last frame began, so the frame just submitted
  // counts: the loop ends without starting another.
  bool ShouldQuit() override;

  // The runtime's matrices in row-vector form.
  static geometry::Matrix4 FromRows3x4(const vr::HmdMatrix34_t& m);
  static geometry::Matrix4 FromColumnVector4x4(const vr::HmdMatrix44_t& m);

 private:
  void TakeEvents();

  vr::IVRSystem* system_ = nullptr;
  std::unique_ptr<EyeTarget> eyeTargets_[2];
  vr::TrackedDevicePose_t renderPoses_[vr::k_unMaxTrackedDeviceCount] = {};
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  bool connected_ = false;  // the runtime connection that Shutdown ends
  bool shouldQuit_ = false;
};

}  // namespace headset
