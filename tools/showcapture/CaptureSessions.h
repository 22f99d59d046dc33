// Headset sessions without a headset: the frame code draws the eye images
// into textures of our own, stored the way the program being captured stores
// them, and each committed eye is read back. One session per runtime shape,
// so the frame code runs exactly the path of the program it stands in for.
#pragma once

#include <cstdint>
#include <vector>

#include "headset/HeadsetSession.h"
#include "gpu/Gpu.h"
#include "gpu/RefPtr.h"
#include "render/DrawTarget.h"
#include "tools/showcapture/CaptureEye.h"

namespace device {
class RenderDevice;
}

namespace showcapture {

// The two eye images and what was last committed into each.
class CaptureImages {
 public:
  CaptureImages(device::RenderDevice& device, uint32_t width, uint32_t height, bool srgb);
  ~CaptureImages();
  CaptureImages(const CaptureImages&) = delete;
  CaptureImages& operator=(const CaptureImages&) = delete;

  bool Create();
  void Release();
  // Cleared to (0, 0, 0, 0), as a runtime hands out a fresh eye image.
  void Clear(int eye);
  // The eye's image for the frame code to draw into.
  render::DrawTarget Target(int eye) const { return {views_[eye].get(), width_, height_}; }
  // Reads the eye back; an empty image when that failed.
  void Commit(int eye);

  void GetSize(uint32_t& outWidth, uint32_t& outHeight) const {
    outWidth = width_;
    outHeight = height_;
  }
  // width x height RGBA texels, top row first, as stored in the image.
  const std::vector<uint8_t>& Committed(int eye) const { return committed_[eye]; }

 private:
  device::RenderDevice& device_;
  uint32_t width_, height_;
  bool srgb_;
  gpu::RefPtr<gpu::Texture2D> textures_[2];
  gpu::RefPtr<gpu::RenderTargetView> views_[2];
  std::vector<uint8_t> committed_[2];
};

// The ovr program's shape: a pose and a field of view per eye; the images
// store the final quad's values unchanged.
class PoseCaptureSession final : public headset::HeadsetSession {
 public:
  PoseCaptureSession(device::RenderDevice& device, uint32_t width, uint32_t height, const CaptureEye (&eyes)[2]);

  bool Create() override { return images.Create(); }
  bool Shutdown() override {
    images.Release();
    return true;
  }
  void GetEyeImageSize(uint32_t& width, uint32_t& height) override { images.GetSize(width, height); }
  bool BeginFrame() override { return true; }
  bool EndFrame() override { return true; }
  // Also clears the eye's image, as the ovr session does.
  headset::EyeData GetEyeData(int eye, float nearPlane, float farPlane) override;
  render::DrawTarget SetEyeTarget(int eye) override { return images.Target(eye); }
  void CommitEye(int eye) override { images.Commit(eye); }

  CaptureImages images;

 private:
  CaptureEye eyes_[2];
};

// The openvr program's shape: eye-to-head and head matrices and a runtime
// projection; the images are sRGB, so the final quad's values are encoded
// on write.
class TransformCaptureSession final : public headset::HeadsetSession {
 public:
  TransformCaptureSession(device::RenderDevice& device, uint32_t width, uint32_t height, const CaptureEye (&eyes)[2]);

  bool Create() override { return images.Create(); }
  bool Shutdown() override {
    images.Release();
    return true;
  }
  void GetEyeImageSize(uint32_t& width, uint32_t& height) override { images.GetSize(width, height); }
  bool BeginFrame() override { return true; }
  bool EndFrame() override { return true; }
  headset::EyeData GetEyeData(int eye, float nearPlane, float farPlane) override;
  render::DrawTarget SetEyeTarget(int eye) override { return images.Target(eye); }
  void CommitEye(int eye) override { images.Commit(eye); }

  CaptureImages images;

 private:
  CaptureEye eyes_[2];
};

}  // namespace showcapture
