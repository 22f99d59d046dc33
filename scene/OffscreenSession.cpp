/*
 * Plays the part of a headset runtime with two textures: Create makes them, GetEyeData hands out
 * what the owner set, SetEyeTarget gives the image to draw into and CommitEye reads it back to the
 * CPU. The frame-time calls log themselves on request and keep counters. Until Create has made an
 * eye's image, its target carries a null view and its commit leaves an empty result.
 */
#include "scene/OffscreenSession.h"

#include <utility>

#include "scene/EyeView.h"
#include "device/RenderDevice.h"

namespace scene {

OffscreenSession::OffscreenSession(device::RenderDevice& device, const Settings& settings)
    : HeadsetSession(device), settings_(settings) {}

OffscreenSession::~OffscreenSession() { Shutdown(); }

bool OffscreenSession::Create() {
  gpu::Device* gpuDevice = device_.GetDevice();
  if (!gpuDevice) return false;
  const gpu::Format format = settings_.srgb ? gpu::kFormatR8G8B8A8UnormSrgb : gpu::kFormatR8G8B8A8Unorm;
  gpu::Texture2DDesc desc;
  desc.Width = settings_.width;
  desc.Height = settings_.height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = format;
  desc.SampleDesc = {1, 0};
  desc.Usage = gpu::Usage::Default;
  desc.BindFlags = gpu::kBindShaderResource | gpu::kBindRenderTarget;
  desc.MiscFlags = gpu::kMiscCopySource;  // each committed eye is read back
  gpu::RenderTargetViewDesc viewDesc;
  viewDesc.Format = format;
  viewDesc.MipSlice = 0;
  for (int eye = 0; eye < 2; ++eye) {
    // A failure returns with the earlier images still held; Shutdown or the destructor releases
    // them.
    if (!gpu::Succeeded(gpuDevice->CreateTexture2D(&desc, nullptr, textures_[eye].Put()))) return false;
    if (!gpu::Succeeded(gpuDevice->CreateRenderTargetView(textures_[eye].get(), &viewDesc, views_[eye].Put())))
      return false;
  }
  return true;
}

// Drops each view before its texture. It may run twice, once for the owner and again from the
// destructor.
bool OffscreenSession::Shutdown() {
  for (int eye = 0; eye < 2; ++eye) {
    views_[eye].Reset();
    textures_[eye].Reset();
  }
  return true;
}

void OffscreenSession::GetEyeImageSize(uint32_t& width, uint32_t& height) {
  width = settings_.width;
  height = settings_.height;
}

void OffscreenSession::Record(std::string call) {
  if (recordCalls) calls.push_back(std::move(call));
}

bool OffscreenSession::BeginFrame() {
  Record("BeginFrame");
  return true;
}

// The eye is 0 or 1, an index into the two-element arrays.
headset::EyeData OffscreenSession::GetEyeData(int eye, float nearPlane, float farPlane) {
  const OffscreenEye& given = eyes[eye];
  if (settings_.shape == Shape::PoseAndFov) {
    Record("GetEyeView " + std::to_string(eye));
    static constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Skipped when there is no image or context; the eye data is returned all the same.
    if (views_[eye] && device_.GetContext()) device_.GetContext()->ClearRenderTargetView(views_[eye].get(), kClear);
    return headset::PoseAndFov{given.pose, given.fov};
  }
  Record("GetEyeTransforms " + std::to_string(eye));
  // The planes are cut to whole numbers for the log, so a near plane of 0.5 is recorded as 0.
  Record("GetProjection " + std::to_string(eye) + " " + std::to_string(static_cast<int>(nearPlane)) + " " +
         std::to_string(static_cast<int>(farPlane)));
  // Only this shape uses the planes; the pose shape leaves the projection to its caller.
  const ProjectionRule projection = settings_.projection ? settings_.projection : scene::ProjectionFromFov;
  return headset::EyeTransforms{given.eyeToHead, given.head, projection(given.fov, nearPlane, farPlane)};
}

render::DrawTarget OffscreenSession::SetEyeTarget(int eye) {
  Record("SetEyeTarget " + std::to_string(eye));
  // Counted apart from the commits, so a target given but never committed shows up as a
  // difference.
  ++targetsGiven[eye];
  lastTarget = eye;
  return {views_[eye].get(), settings_.width, settings_.height};
}

void OffscreenSession::CommitEye(int eye) {
  Record("CommitEye " + std::to_string(eye));
  ++commits[eye];
  // Emptied before the early return, so a commit that cannot read leaves no image from an earlier
  // frame.
  committed_[eye].clear();
  if (!textures_[eye] || !device_.GetContext()) return;
  // Emptied again on failure, so nothing a failed read may have written passes for an image.
  if (!gpu::Succeeded(device_.GetContext()->ReadBack(textures_[eye].get(), &committed_[eye]))) committed_[eye].clear();
}

bool OffscreenSession::EndFrame() {
  Record("EndFrame");
  // Counts frames in which no eye was drawn as well.
  ++frames;
  return true;
}

}  // namespace scene
