#include "headset/openvr/OpenVrSession.h"

#include "device/RenderDevice.h"
#include "render/TargetBinding.h"
#include "headset/openvr/OpenVrInterfaces.h"
#include "gpu/ReleaseIfPresent.h"
#include "simhmd/SimulatedHeadset.h"

OpenVrSession::~OpenVrSession() { Shutdown(); }

bool OpenVrSession::Create() {
  vr::EVRInitError error = vr::VRInitError_None;
  system = openvr::Init(&error, vr::VRApplication_Scene);
  connected = true;
  if (!system) return false;
  // Our textures do not name the device they were made on; the simulated
  // compositor is told once so it can read submitted eyes back.
  hmd::UseGraphicsDevice(device.GetDevice());
  // The play-area bounds stay fully transparent for the rest of the run; the
  // runtime keeps the value after we leave.
  if (vr::IVRSettings* settings = openvr::Settings()) {
    settings->SetInt32("collisionBounds", "CollisionBoundsColorGammaA", 0, nullptr);
  }
  if (vr::IVRSystem* s = openvr::System()) s->GetRecommendedRenderTargetSize(&width, &height);
  for (int eye = 0; eye < 2; ++eye) {
    eyeTargets[eye] = new EyeTarget;
    gpu::Device* gpuDevice = device.GetDevice();
    if (!gpuDevice) continue;
    gpu::Texture2DDesc desc;
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = gpu::kFormatR8G8B8A8UnormSrgb;
    desc.SampleDesc = {1, 0};
    desc.Usage = gpu::Usage::Default;
    desc.BindFlags = gpu::kBindShaderResource | gpu::kBindRenderTarget;
    desc.CPUAccessFlags = 0;
    desc.MiscFlags = 0;
    gpuDevice->CreateTexture2D(&desc, nullptr, &eyeTargets[eye]->texture);
    gpu::RenderTargetViewDesc viewDesc;
    viewDesc.Format = gpu::kFormatR8G8B8A8UnormSrgb;
    viewDesc.MipSlice = 0;
    if (eyeTargets[eye]->texture) {
      gpuDevice->CreateRenderTargetView(eyeTargets[eye]->texture, &viewDesc, &eyeTargets[eye]->view);
    }
  }
  return true;
}

bool OpenVrSession::Shutdown() {
  for (EyeTarget*& target : eyeTargets) {
    if (!target) continue;
    ReleaseIfPresent(target->texture);
    ReleaseIfPresent(target->view);
    delete target;
    target = nullptr;
  }
  if (connected) {
    hmd::UseGraphicsDevice(nullptr);
    openvr::Shutdown();
    connected = false;
  }
  system = nullptr;
  return true;
}

void OpenVrSession::GetEyeImageSize(uint32_t& outWidth, uint32_t& outHeight) {
  outWidth = width;
  outHeight = height;
}

void OpenVrSession::TakeEvents() {
  vr::VREvent_t event{};
  while (system && system->PollNextEvent(&event, sizeof event)) {
    if (event.eventType == vr::VREvent_Quit) shouldQuit = true;
  }
}

bool OpenVrSession::ShouldQuit() {
  TakeEvents();
  return shouldQuit;
}

bool OpenVrSession::BeginFrame() {
  TakeEvents();
  if (vr::IVRCompositor* compositor = openvr::Compositor()) {
    compositor->WaitGetPoses(renderPoses, vr::k_unMaxTrackedDeviceCount, nullptr, 0);
  }
  return true;
}

bool OpenVrSession::EndFrame() { return true; }

vell::Matrix4 OpenVrSession::FromRows3x4(const vr::HmdMatrix34_t& m) {
  vell::Matrix4 out;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) out.m[c][r] = m.m[r][c];
    out.m[c][3] = c == 3 ? 1.0f : 0.0f;
  }
  return out;
}

vell::Matrix4 OpenVrSession::FromColumnVector4x4(const vr::HmdMatrix44_t& m) {
  vell::Matrix4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = m.m[c][r];
  return out;
}

void OpenVrSession::GetEyeTransforms(int eye, vell::Matrix4& eyeMatrix, vell::Matrix4& headMatrix) {
  // Used whether or not the runtime marked the pose valid: the last pose it
  // wrote stays the best guess.
  const vr::HmdMatrix34_t& head = renderPoses[vr::k_unTrackedDeviceIndex_Hmd].mDeviceToAbsoluteTracking;
  vr::HmdMatrix34_t eyeToHead{};
  if (vr::IVRSystem* s = openvr::System()) eyeToHead = s->GetEyeToHeadTransform(static_cast<vr::EVREye>(eye));
  headMatrix = FromRows3x4(head);
  eyeMatrix = FromRows3x4(eyeToHead);
  eyeMatrix.m[3][1] += kEyeHeightOffset;
}

void OpenVrSession::GetProjection(int eye, vell::Matrix4& matrix, float nearPlane, float farPlane) {
  vr::HmdMatrix44_t projection{};
  if (vr::IVRSystem* s = openvr::System()) {
    projection = s->GetProjectionMatrix(static_cast<vr::EVREye>(eye), nearPlane, farPlane);
  }
  matrix = FromColumnVector4x4(projection);
}

void OpenVrSession::SetEyeTarget(int eye) {
  BindWholeTarget(device.GetContext(), eyeTargets[eye] ? eyeTargets[eye]->view : nullptr, nullptr, width, height);
}

void OpenVrSession::CommitEye(int eye) {
  vr::IVRCompositor* compositor = openvr::Compositor();
  if (!compositor || !eyeTargets[eye]) return;
  vr::Texture_t texture{eyeTargets[eye]->texture, vr::TextureType_DirectX, vr::ColorSpace_Auto};
  vr::VRTextureBounds_t bounds{0.0f, 0.0f, 1.0f, 1.0f};
  compositor->Submit(static_cast<vr::EVREye>(eye), &texture, &bounds, vr::Submit_Default);
}
