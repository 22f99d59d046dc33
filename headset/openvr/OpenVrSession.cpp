/*
 * Runs a headset through OpenVR. Create connects and makes the eye textures, BeginFrame waits for
 * the poses that GetEyeTransforms later reads, and CommitEye submits an eye's texture, which
 * leaves EndFrame nothing to do. The runtime's matrices use column vectors, so they are transposed
 * on their way out. Quit events are drained both in BeginFrame and in ShouldQuit, and the flag
 * they set stays set.
 */
#include "headset/openvr/OpenVrSession.h"

#include "device/RenderDevice.h"
#include "headset/openvr/OpenVrInterfaces.h"

namespace headset {

OpenVrSession::~OpenVrSession() { Shutdown(); }

bool OpenVrSession::Create() {
  vr::EVRInitError error = vr::VRInitError_None;
  system_ = openvr::Init(&error, vr::VRApplication_Scene);
  // Set before the result is checked, so Shutdown calls openvr::Shutdown after a failed Init too.
  connected_ = true;
  if (!system_) return false;
  // The play-area bounds stay fully transparent for the rest of the run; the
  // runtime keeps the value after we leave.
  if (vr::IVRSettings* settings = openvr::Settings()) {
    settings->SetInt32("collisionBounds", "CollisionBoundsColorGammaA", 0, nullptr);
  }
  if (vr::IVRSystem* s = openvr::System()) s->GetRecommendedRenderTargetSize(&width_, &height_);
  for (int eye = 0; eye < 2; ++eye) {
    eyeTargets_[eye] = std::make_unique<EyeTarget>();
    gpu::Device* gpuDevice = device_.GetDevice();
    // Without a device the target exists but is empty: SetEyeTarget then gives a null view, and
    // Create still succeeds.
    if (!gpuDevice) continue;
    gpu::Texture2DDesc desc;
    desc.Width = width_;
    desc.Height = height_;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = gpu::kFormatR8G8B8A8UnormSrgb;
    desc.SampleDesc = {1, 0};
    desc.Usage = gpu::Usage::Default;
    desc.BindFlags = gpu::kBindShaderResource | gpu::kBindRenderTarget;
    desc.CPUAccessFlags = 0;
    desc.MiscFlags = gpu::kMiscCopySource;  // the compositor copies the submitted eye out
    gpuDevice->CreateTexture2D(&desc, nullptr, eyeTargets_[eye]->texture.Put());
    gpu::RenderTargetViewDesc viewDesc;
    viewDesc.Format = gpu::kFormatR8G8B8A8UnormSrgb;
    viewDesc.MipSlice = 0;
    if (eyeTargets_[eye]->texture) {
      gpuDevice->CreateRenderTargetView(eyeTargets_[eye]->texture.get(), &viewDesc, eyeTargets_[eye]->view.Put());
    }
  }
  return true;
}

bool OpenVrSession::Shutdown() {
  // The eye textures go before the connection to the runtime is closed.
  for (std::unique_ptr<EyeTarget>& target : eyeTargets_) target.reset();
  if (connected_) {
    openvr::Shutdown();
    connected_ = false;
  }
  system_ = nullptr;
  return true;
}

void OpenVrSession::GetEyeImageSize(uint32_t& outWidth, uint32_t& outHeight) {
  outWidth = width_;
  outHeight = height_;
}

void OpenVrSession::TakeEvents() {
  vr::VREvent_t event{};
  // Empties the queue, since several events may have come since the last call; the size tells the
  // runtime which event layout the caller was built with.
  while (system_ && system_->PollNextEvent(&event, sizeof event)) {
    if (event.eventType == vr::VREvent_Quit) shouldQuit_ = true;
  }
}

bool OpenVrSession::ShouldQuit() {
  TakeEvents();
  return shouldQuit_;
}

bool OpenVrSession::BeginFrame() {
  TakeEvents();
  if (vr::IVRCompositor* compositor = openvr::Compositor()) {
    // Blocks until the compositor wants the next frame started, which paces the whole loop. The
    // null and 0 decline the second pose array, predicted one frame further ahead.
    compositor->WaitGetPoses(renderPoses_, vr::k_unMaxTrackedDeviceCount, nullptr, 0);
  }
  return true;
}

bool OpenVrSession::EndFrame() { return true; }

// Transposes and adds the missing fourth column (0, 0, 0, 1). The translation moves from the last
// column to the last row: a head height of 1.6 in m.m[1][3] ends in out.m[3][1].
geometry::Matrix4 OpenVrSession::FromRows3x4(const vr::HmdMatrix34_t& m) {
  geometry::Matrix4 out;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) out.m[c][r] = m.m[r][c];
    out.m[c][3] = c == 3 ? 1.0f : 0.0f;
  }
  return out;
}

// A full transpose with nothing filled in, as a projection uses its fourth row: the -1 in
// m.m[3][2] lands in out.m[2][3].
geometry::Matrix4 OpenVrSession::FromColumnVector4x4(const vr::HmdMatrix44_t& m) {
  geometry::Matrix4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = m.m[c][r];
  return out;
}

EyeData OpenVrSession::GetEyeData(int eye, float nearPlane, float farPlane) {
  EyeTransforms data;
  GetEyeTransforms(eye, data.eyeToHead, data.head);
  GetProjection(eye, data.projection, nearPlane, farPlane);
  return data;
}

void OpenVrSession::GetEyeTransforms(int eye, geometry::Matrix4& eyeMatrix, geometry::Matrix4& headMatrix) {
  // Used whether or not the runtime marked the pose valid: the last pose it
  // wrote stays the best guess.
  const vr::HmdMatrix34_t& head = renderPoses_[vr::k_unTrackedDeviceIndex_Hmd].mDeviceToAbsoluteTracking;
  vr::HmdMatrix34_t eyeToHead{};
  if (vr::IVRSystem* s = openvr::System()) eyeToHead = s->GetEyeToHeadTransform(static_cast<vr::EVREye>(eye));
  headMatrix = FromRows3x4(head);
  eyeMatrix = FromRows3x4(eyeToHead);
  // Row 3 holds the translation after the transpose, so this is y: an eye-to-head height of 0
  // becomes 1.85.
  eyeMatrix.m[3][1] += kEyeHeightOffset;
}

void OpenVrSession::GetProjection(int eye, geometry::Matrix4& matrix, float nearPlane, float farPlane) {
  vr::HmdMatrix44_t projection{};
  if (vr::IVRSystem* s = openvr::System()) {
    projection = s->GetProjectionMatrix(static_cast<vr::EVREye>(eye), nearPlane, farPlane);
  }
  matrix = FromColumnVector4x4(projection);
}

render::DrawTarget OpenVrSession::SetEyeTarget(int eye) {
  return {eyeTargets_[eye] ? eyeTargets_[eye]->view.get() : nullptr, width_, height_};
}

// Call once the eye's drawing is recorded, and after BeginFrame, as the compositor expects
// WaitGetPoses before a submit.
void OpenVrSession::CommitEye(int eye) {
  vr::IVRCompositor* compositor = openvr::Compositor();
  if (!compositor || !eyeTargets_[eye]) return;
  vr::Texture_t texture{eyeTargets_[eye]->texture.get(), vr::TextureType_DirectX, vr::ColorSpace_Auto};
  // The whole texture, unflipped: u and v both run from 0 to 1.
  vr::VRTextureBounds_t bounds{0.0f, 0.0f, 1.0f, 1.0f};
  compositor->Submit(static_cast<vr::EVREye>(eye), &texture, &bounds, vr::Submit_Default);
}

}  // namespace headset
