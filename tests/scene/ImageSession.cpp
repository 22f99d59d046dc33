/*
 * Stands in for a headset with two GPU textures, one per eye. After Create, the frame code asks
 * for an eye's target, draws into it and commits it, and the commit copies the texture into memory
 * where a test can read it. Both sessions hand this work to EyeImages and differ in the eye data
 * they report; the one with transforms also logs its calls.
 */
#include "tests/scene/ImageSession.h"

#include "device/RenderDevice.h"

EyeImages::EyeImages(device::RenderDevice& device, uint32_t width, uint32_t height)
    : width(width), height(height), device_(device) {}

EyeImages::~EyeImages() { Release(); }

bool EyeImages::Create() {
  gpu::Texture2DDesc desc;
  desc.Width = width;
  desc.Height = height;
  desc.Format = gpu::kFormatR8G8B8A8Unorm;
  desc.BindFlags = gpu::kBindShaderResource | gpu::kBindRenderTarget;
  for (int eye = 0; eye < 2; ++eye) {
    // A failure returns at once and keeps what was already made, which Release or the destructor
    // then drops.
    if (!gpu::Succeeded(device_.GetDevice()->CreateTexture2D(&desc, nullptr, textures_[eye].Put()))) return false;
    if (!gpu::Succeeded(device_.GetDevice()->CreateRenderTargetView(textures_[eye].get(), nullptr, views_[eye].Put())))
      return false;
  }
  return true;
}

// Drops the GPU objects only: the committed pixels and the counters stay, so a test can look at
// them after Shutdown.
void EyeImages::Release() {
  for (int eye = 0; eye < 2; ++eye) {
    views_[eye].Reset();
    textures_[eye].Reset();
  }
}

render::DrawTarget EyeImages::Target(int eye) {
  ++targetsGiven[eye];
  lastTarget = eye;
  return {views_[eye].get(), width, height};
}

void EyeImages::Commit(int eye) {
  device_.GetContext()->ReadBack(textures_[eye].get(), &committed[eye]);
  ++commits[eye];
}

ImageSession::ImageSession(device::RenderDevice& device, uint32_t width, uint32_t height, float fovTan)
    : HeadsetSession(device), images(device, width, height), fovTan(fovTan) {}

bool ImageSession::Create() { return images.Create(); }

bool ImageSession::Shutdown() {
  images.Release();
  return true;
}

void ImageSession::GetEyeImageSize(uint32_t& width, uint32_t& height) {
  width = images.width;
  height = images.height;
}

bool ImageSession::BeginFrame() {
  calls.push_back("BeginFrame");
  return true;
}

bool ImageSession::EndFrame() {
  calls.push_back("EndFrame");
  ++frames;
  return true;
}

headset::EyeData ImageSession::GetEyeData(int eye, float nearPlane, float farPlane) {
  headset::EyeTransforms data;
  // Transforms come before the projection, so each call adds two log entries in that order; tests
  // that compare the log depend on it.
  GetEyeTransforms(eye, data.eyeToHead, data.head);
  GetProjection(eye, data.projection, nearPlane, farPlane);
  return data;
}

// The eye number only reaches the log: both eyes get the same matrices and so the same view.
void ImageSession::GetEyeTransforms(int eye, geometry::Matrix4& eyeMatrix, geometry::Matrix4& headMatrix) {
  calls.push_back("GetEyeTransforms " + std::to_string(eye));
  eyeMatrix = geometry::Translation(0.0f, 1.85f, 0.0f);
  headMatrix = geometry::Identity();
}

render::DrawTarget ImageSession::SetEyeTarget(int eye) {
  calls.push_back("SetEyeTarget " + std::to_string(eye));
  return images.Target(eye);
}

void ImageSession::CommitEye(int eye) {
  calls.push_back("CommitEye " + std::to_string(eye));
  images.Commit(eye);
}

void ImageSession::GetProjection(int eye, geometry::Matrix4& matrix, float nearPlane, float farPlane) {
  // The planes are logged as whole numbers with the fraction cut off, so 1 and 3000 for eye 0 give
  // "GetProjection 0 1 3000".
  calls.push_back("GetProjection " + std::to_string(eye) + " " + std::to_string(static_cast<int>(nearPlane)) + " " +
                  std::to_string(static_cast<int>(farPlane)));
  matrix = scene::ProjectionFromFov({fovTan, fovTan, fovTan, fovTan}, nearPlane, farPlane);
}

PoseImageSession::PoseImageSession(device::RenderDevice& device, uint32_t width, uint32_t height, float fovTan)
    : HeadsetSession(device), images(device, width, height), fovTan(fovTan) {}

void PoseImageSession::GetEyeImageSize(uint32_t& width, uint32_t& height) {
  width = images.width;
  height = images.height;
}

// The arguments go unused: both eyes share one pose, and the planes have no place in this shape,
// which carries tangents and no projection matrix.
headset::EyeData PoseImageSession::GetEyeData(int, float, float) {
  return headset::PoseAndFov{pose, {fovTan, fovTan, fovTan, fovTan}};
}
