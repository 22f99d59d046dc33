#include "tools/showcapture/CaptureSessions.h"

#include "device/RenderDevice.h"
#include "gpu/ReleaseIfPresent.h"

namespace showcapture {

CaptureImages::CaptureImages(device::RenderDevice& device, uint32_t width, uint32_t height, bool srgb)
    : device(device), width(width), height(height), srgb(srgb) {}

CaptureImages::~CaptureImages() { Release(); }

bool CaptureImages::Create() {
  gpu::Device* gpuDevice = device.GetDevice();
  if (!gpuDevice) return false;
  const gpu::Format format = srgb ? gpu::kFormatR8G8B8A8UnormSrgb : gpu::kFormatR8G8B8A8Unorm;
  gpu::Texture2DDesc desc;
  desc.Width = width;
  desc.Height = height;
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
    if (!gpu::Succeeded(gpuDevice->CreateTexture2D(&desc, nullptr, &textures[eye]))) return false;
    if (!gpu::Succeeded(gpuDevice->CreateRenderTargetView(textures[eye], &viewDesc, &views[eye]))) return false;
  }
  return true;
}

void CaptureImages::Release() {
  for (int eye = 0; eye < 2; ++eye) {
    ReleaseIfPresent(views[eye]);
    ReleaseIfPresent(textures[eye]);
  }
}

void CaptureImages::Clear(int eye) {
  static constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  if (views[eye] && device.GetContext()) device.GetContext()->ClearRenderTargetView(views[eye], kClear);
}

void CaptureImages::SetTarget(int eye) {
  gpu::DeviceContext* context = device.GetContext();
  if (!context) return;
  context->OMSetRenderTargets(1, &views[eye], nullptr);
  gpu::Viewport viewport;
  viewport.TopLeftX = 0.0f;
  viewport.TopLeftY = 0.0f;
  viewport.Width = float(width);
  viewport.Height = float(height);
  viewport.MinDepth = 0.0f;
  viewport.MaxDepth = 1.0f;
  context->RSSetViewports(1, &viewport);
}

void CaptureImages::Commit(int eye) {
  committed[eye].clear();
  if (!textures[eye] || !device.GetContext()) return;
  if (!gpu::Succeeded(device.GetContext()->ReadBack(textures[eye], &committed[eye]))) committed[eye].clear();
}

PoseCaptureSession::PoseCaptureSession(device::RenderDevice& device, uint32_t width, uint32_t height,
                                       const CaptureEye (&eyeData)[2])
    : images(device, width, height, false), eyes{eyeData[0], eyeData[1]} {}

void PoseCaptureSession::GetEyeView(int eye, headset::EyePose& pose, headset::EyeFov& fov) {
  images.Clear(eye);
  pose = eyes[eye].pose;
  fov = eyes[eye].fov;
}

TransformCaptureSession::TransformCaptureSession(device::RenderDevice& device, uint32_t width, uint32_t height,
                                                 const CaptureEye (&eyeData)[2])
    : HeadsetSession(device), images(device, width, height, true), eyes{eyeData[0], eyeData[1]} {}

void TransformCaptureSession::GetEyeTransforms(int eye, geometry::Matrix4& eyeMatrix, geometry::Matrix4& headMatrix) {
  eyeMatrix = eyes[eye].eyeToHead;
  headMatrix = eyes[eye].head;
}

void TransformCaptureSession::GetProjection(int eye, geometry::Matrix4& matrix, float nearPlane, float farPlane) {
  matrix = RuntimeProjection(eyes[eye].fov, nearPlane, farPlane);
}

}  // namespace showcapture
