/*
 * Stands in for a headset by giving the frame code one texture per eye and reading each finished
 * eye back into memory. Both sessions share CaptureImages; they differ in the texture format and
 * in how they describe an eye, as a pose with a field of view or as matrices with a projection.
 * Create must succeed before an eye is drawn, and CommitEye follows the drawing.
 */
#include "tools/showcapture/CaptureSessions.h"

#include "device/RenderDevice.h"

namespace showcapture {

CaptureImages::CaptureImages(device::RenderDevice& device, uint32_t width, uint32_t height, bool srgb)
    : device_(device), width_(width), height_(height), srgb_(srgb) {}

CaptureImages::~CaptureImages() { Release(); }

// After a failure the textures made so far stay held until Release or the destructor.
bool CaptureImages::Create() {
  gpu::Device* gpuDevice = device_.GetDevice();
  if (!gpuDevice) return false;
  const gpu::Format format = srgb_ ? gpu::kFormatR8G8B8A8UnormSrgb : gpu::kFormatR8G8B8A8Unorm;
  gpu::Texture2DDesc desc;
  desc.Width = width_;
  desc.Height = height_;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = format;
  desc.SampleDesc = {1, 0};
  desc.Usage = gpu::Usage::Default;
  desc.BindFlags = gpu::kBindShaderResource | gpu::kBindRenderTarget;
  gpu::RenderTargetViewDesc viewDesc;
  viewDesc.Format = format;
  viewDesc.MipSlice = 0;
  for (int eye = 0; eye < 2; ++eye) {
    if (!gpu::Succeeded(gpuDevice->CreateTexture2D(&desc, nullptr, textures_[eye].Put()))) return false;
    if (!gpu::Succeeded(gpuDevice->CreateRenderTargetView(textures_[eye].get(), &viewDesc, views_[eye].Put())))
      return false;
  }
  return true;
}

// The pixels already read back are kept, so Committed still works afterwards.
void CaptureImages::Release() {
  for (int eye = 0; eye < 2; ++eye) {
    views_[eye].Reset();
    textures_[eye].Reset();
  }
}

void CaptureImages::Clear(int eye) {
  static constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (views_[eye] && device_.GetContext()) device_.GetContext()->ClearRenderTargetView(views_[eye].get(), kClear);
}

void CaptureImages::Commit(int eye) {
  // Emptied first, so a failed read cannot pass off the previous frame as this one.
  committed_[eye].clear();
  if (!textures_[eye] || !device_.GetContext()) return;
  if (!gpu::Succeeded(device_.GetContext()->ReadBack(textures_[eye].get(), &committed_[eye]))) committed_[eye].clear();
}

PoseCaptureSession::PoseCaptureSession(device::RenderDevice& device, uint32_t width, uint32_t height,
                                       const CaptureEye (&eyeData)[2])
    : HeadsetSession(device), images(device, width, height, false), eyes_{eyeData[0], eyeData[1]} {}

// Must precede the eye's drawing, since a later call would wipe it.
headset::EyeData PoseCaptureSession::GetEyeData(int eye, float, float) {
  images.Clear(eye);
  return headset::PoseAndFov{eyes_[eye].pose, eyes_[eye].fov};
}

TransformCaptureSession::TransformCaptureSession(device::RenderDevice& device, uint32_t width, uint32_t height,
                                                 const CaptureEye (&eyeData)[2])
    : HeadsetSession(device), images(device, width, height, true), eyes_{eyeData[0], eyeData[1]} {}

// Unlike the pose session, this does not clear the image.
headset::EyeData TransformCaptureSession::GetEyeData(int eye, float nearPlane, float farPlane) {
  return headset::EyeTransforms{eyes_[eye].eyeToHead, eyes_[eye].head,
                                RuntimeProjection(eyes_[eye].fov, nearPlane, farPlane)};
}

}  // namespace showcapture
