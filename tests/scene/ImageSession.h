// Headset sessions for tests: no runtime, two eye images of their own that
// the frame code renders into and that are read back when an eye is
// committed. One serves each shape of eye data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/EyeView.h"
#include "headset/HeadsetSession.h"
#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"
#include "render/DrawTarget.h"

// The eye images, RGBA 8-bit, and what the frame code did with them.
class EyeImages {
 public:
  EyeImages(device::RenderDevice& device, uint32_t width, uint32_t height);
  ~EyeImages();
  EyeImages(const EyeImages&) = delete;
  EyeImages& operator=(const EyeImages&) = delete;

  bool Create();
  void Release();
  // The eye's image for the frame code to draw into, counted.
  render::DrawTarget Target(int eye);
  void Commit(int eye);

  uint32_t width, height;
  // Filled at each commit: width x height RGBA texels, top row first.
  std::vector<uint8_t> committed[2];
  int commits[2] = {0, 0};
  int targetsGiven[2] = {0, 0};
  int lastTarget = -1;

 private:
  device::RenderDevice& device_;
  gpu::RefPtr<gpu::Texture2D> textures_[2];
  gpu::RefPtr<gpu::RenderTargetView> views_[2];
};

// Eye transforms and projection: a head at rest at the tracking origin, the
// eye raised by the usual 1.85, a square field of view.
class ImageSession final : public headset::HeadsetSession {
 public:
  ImageSession(device::RenderDevice& device, uint32_t width, uint32_t height, float fovTan);

  bool Create() override;
  bool Shutdown() override;
  void GetEyeImageSize(uint32_t& width, uint32_t& height) override;
  bool BeginFrame() override;
  bool EndFrame() override;
  headset::EyeData GetEyeData(int eye, float nearPlane, float farPlane) override;
  void GetEyeTransforms(int eye, geometry::Matrix4& eyeMatrix, geometry::Matrix4& headMatrix);
  render::DrawTarget SetEyeTarget(int eye) override;
  void CommitEye(int eye) override;
  void GetProjection(int eye, geometry::Matrix4& matrix, float nearPlane, float farPlane);

  EyeImages images;
  float fovTan;
  int frames = 0;
  // Every frame-time call in order, e.g. "BeginFrame", "SetEyeTarget 0".
  std::vector<std::string> calls;
};

// Pose and field of view.
class PoseImageSession final : public headset::HeadsetSession {
 public:
  PoseImageSession(device::RenderDevice& device, uint32_t width, uint32_t height, float fovTan);

  bool Create() override { return images.Create(); }
  bool Shutdown() override {
    images.Release();
    return true;
  }
  void GetEyeImageSize(uint32_t& width, uint32_t& height) override;
  bool BeginFrame() override { return true; }
  bool EndFrame() override { return true; }
  headset::EyeData GetEyeData(int eye, float nearPlane, float farPlane) override;
  render::DrawTarget SetEyeTarget(int eye) override { return images.Target(eye); }
  void CommitEye(int eye) override { images.Commit(eye); }

  EyeImages images;
  headset::EyePose pose;
  float fovTan;
};
