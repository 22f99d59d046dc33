/*
 * Answers the OpenVR calls from the simulated headset. VR_InitInternal2 connects it and keeps it
 * in g_headset, which the system and compositor objects look up at each call, so without a
 * connection they answer with zeros, the identity or an error. VR_GetGenericInterface hands out
 * the three static objects below, which outlive any connection. A frame runs from WaitGetPoses
 * through a Submit for each eye to the next WaitGetPoses, which closes it.
 */
#include "hmdapi/OpenVr.h"

#include <cstring>
#include <map>
#include <string>

#include "simhmd/CallJournal.h"
#include "simhmd/SimulatedHeadset.h"

namespace {

uint32_t g_initToken = 0;
// Borrowed from ConnectHeadset; null means not connected.
simhmd::SimulatedHeadset* g_headset = nullptr;

// The eye indexes two-element data such as the fields of view, so it must pass here before it is
// used.
bool ValidEye(vr::EVREye eye) { return eye == vr::Eye_Left || eye == vr::Eye_Right; }

vr::HmdMatrix34_t ToMatrix34(const simhmd::Pose& pose) {
  vr::HmdMatrix34_t m;
  simhmd::PoseToRows3x4(pose, m.m);
  return m;
}

class SimulatedSystem final : public vr::IVRSystem {
 public:
  void GetRecommendedRenderTargetSize(uint32_t* width, uint32_t* height) override {
    simhmd::Journal().Record("GetRecommendedRenderTargetSize");
    // Without a headset the caller gets 0 x 0 rather than untouched variables.
    uint32_t w = 0, h = 0;
    if (g_headset) {
      w = g_headset->Display().eyeWidth;
      h = g_headset->Display().eyeHeight;
    }
    if (width) *width = w;
    if (height) *height = h;
  }

  vr::HmdMatrix44_t GetProjectionMatrix(vr::EVREye eye, float nearZ, float farZ) override {
    simhmd::Journal().Record("GetProjectionMatrix");
    // Stays all zero when there is no headset or the eye is unknown.
    vr::HmdMatrix44_t m{};
    if (g_headset && ValidEye(eye)) simhmd::ProjectionColumnMajorRows(g_headset->Display().fov[eye], nearZ, farZ, m.m);
    return m;
  }

  vr::HmdMatrix34_t GetEyeToHeadTransform(vr::EVREye eye) override {
    simhmd::Journal().Record("GetEyeToHeadTransform");
    // The default pose becomes an identity rotation with no translation.
    if (!g_headset || !ValidEye(eye)) return ToMatrix34(simhmd::Pose{});
    return ToMatrix34(g_headset->Tracker().HeadToEye(eye));
  }

  bool PollNextEvent(vr::VREvent_t* event, uint32_t size) override {
    simhmd::Journal().Record("PollNextEvent");
    // A size other than this structure's means that the caller was built with another layout, so
    // nothing is written to it.
    if (!event || size != sizeof(vr::VREvent_t) || !g_headset) return false;
    // Said once, as the runtime's quit is.
    if (quitSent_ || !g_headset->UserQuit()) return false;
    quitSent_ = true;
    *event = vr::VREvent_t{vr::VREvent_Quit, vr::k_unTrackedDeviceIndex_Hmd, 0.0f};
    return true;
  }

  // Called on connecting: the object is static, so a quit reported to one connection would
  // otherwise stay silent for the next.
  void Reset() { quitSent_ = false; }

 private:
  bool quitSent_ = false;
};

class SimulatedCompositor final : public vr::IVRCompositor {
 public:
  vr::EVRCompositorError WaitGetPoses(vr::TrackedDevicePose_t* renderPoses, uint32_t renderPoseCount,
                                      vr::TrackedDevicePose_t* gamePoses, uint32_t gamePoseCount) override {
    simhmd::Journal().Record("WaitGetPoses");
    if (!g_headset) return vr::VRCompositorError_DoNotHaveFocus;
    simhmd::Compositor& compositor = g_headset->Compositor();
    // The previous frame ends when the next one is asked for.
    if (compositor.FrameOpen()) compositor.EndFrame();
    // The wait comes before the display time is asked for, so the head is predicted for the
    // refresh still ahead and not for the one just passed.
    compositor.WaitForRefresh();
    vr::TrackedDevicePose_t head{};
    head.mDeviceToAbsoluteTracking = ToMatrix34(g_headset->Tracker().HeadAt(compositor.NextDisplayTime()));
    head.eTrackingResult = vr::TrackingResult_Running_OK;
    // The journal can mark the pose invalid; the matrix is filled in either way, so callers have
    // to look at this flag.
    head.bPoseIsValid = !simhmd::Journal().headPoseInvalid;
    head.bDeviceIsConnected = true;
    // Render and game poses are the same prediction, and either array may be null.
    Fill(renderPoses, renderPoseCount, head);
    Fill(gamePoses, gamePoseCount, head);
    return vr::VRCompositorError_None;
  }

  vr::EVRCompositorError Submit(vr::EVREye eye, const vr::Texture_t* texture, const vr::VRTextureBounds_t* bounds,
                                vr::EVRSubmitFlags flags) override {
    simhmd::Journal().Record("Submit");
    if (!g_headset) return vr::VRCompositorError_DoNotHaveFocus;
    if (!ValidEye(eye) || !texture || !texture->handle) return vr::VRCompositorError_InvalidTexture;
    // The type has to be checked before the cast below, because the handle is an untyped pointer.
    // Bounds and flags are not read.
    if (texture->eType != vr::TextureType_DirectX) return vr::VRCompositorError_TextureUsesUnsupportedFormat;
    g_headset->Compositor().SubmitEye(eye, static_cast<gpu::Texture2D*>(texture->handle));
    return vr::VRCompositorError_None;
  }

 private:
  // Clears all `count` slots first, so none keeps a pose from an earlier frame. The headset's slot
  // is index 0, so room for one pose is enough.
  static void Fill(vr::TrackedDevicePose_t* poses, uint32_t count, const vr::TrackedDevicePose_t& head) {
    if (!poses) return;
    for (uint32_t i = 0; i < count; ++i) poses[i] = vr::TrackedDevicePose_t{};
    // Only the headset is tracked; every other device slot stays invalid.
    if (count > 0) poses[vr::k_unTrackedDeviceIndex_Hmd] = head;
  }
};

class SimulatedSettings final : public vr::IVRSettings {
 public:
  void SetInt32(const char* section, const char* key, int32_t value, vr::EVRSettingsError* error) override {
    simhmd::Journal().Record("SetInt32");
    if (error) *error = vr::VRSettingsError_None;
    if (!section || !key) {
      if (error) *error = vr::VRSettingsError_ReadFailed;
      return;
    }
    // Section and key are joined into one map key, so "video" and "rate" are stored as
    // "video/rate". A later write replaces the value.
    values_[std::string(section) + '/' + key] = value;
  }

  // A missing entry reads as 0, the same as a stored 0; only the error tells them apart. Null
  // names take the path of a missing entry.
  int32_t GetInt32(const char* section, const char* key, vr::EVRSettingsError* error) override {
    auto it = (section && key) ? values_.find(std::string(section) + '/' + key) : values_.end();
    if (error) *error = it == values_.end() ? vr::VRSettingsError_ReadFailed : vr::VRSettingsError_None;
    return it == values_.end() ? 0 : it->second;
  }

 private:
  // The runtime's settings outlive the application's connection, as a real
  // runtime's stored settings do.
  std::map<std::string, int32_t> values_;
};

SimulatedSystem g_system;
SimulatedCompositor g_compositor;
SimulatedSettings g_settings;

}  // namespace

// Connects unless a headset is already held, in which case that connection is left as it was. The
// token returned is non-zero on failure too, so success shows only in `error`.
uint32_t VR_InitInternal2(vr::EVRInitError* error, vr::EVRApplicationType type, const char* startupInfo) {
  vr::EVRInitError result = vr::VRInitError_None;
  if (simhmd::Journal().Record("VR_InitInternal2")) {
    result = vr::VRInitError_Init_InstallationNotFound;
  } else if (g_headset) {
    result = vr::VRInitError_Init_AlreadyRunning;
  } else {
    std::string reason;
    g_headset = simhmd::ConnectHeadset(&reason);
    g_system.Reset();
    if (!g_headset) result = vr::VRInitError_Init_InstallationNotFound;
  }
  if (error) *error = result;
  // A new token on every attempt, so interface pointers cached for an earlier
  // connection are never used again.
  return ++g_initToken;
}

void VR_ShutdownInternal() {
  simhmd::Journal().Record("VR_ShutdownInternal");
  if (!g_headset) return;
  // Dropped before the disconnect, so the interface objects stop using the headset first. The
  // token changes only at the next initialisation.
  g_headset = nullptr;
  simhmd::DisconnectHeadset();
}

bool VR_IsInterfaceVersionValid(const char* version) {
  simhmd::Journal().Record("VR_IsInterfaceVersionValid");
  if (!version) return false;
  return std::strcmp(version, vr::IVRSystem_Version) == 0 || std::strcmp(version, vr::IVRCompositor_Version) == 0 ||
         std::strcmp(version, vr::IVRSettings_Version) == 0;
}

void* VR_GetGenericInterface(const char* version, vr::EVRInitError* error) {
  simhmd::Journal().Record("VR_GetGenericInterface");
  void* found = nullptr;
  vr::EVRInitError result = vr::VRInitError_None;
  if (!g_headset) {
    result = vr::VRInitError_Init_NotInitialized;
  } else if (version && std::strcmp(version, vr::IVRSystem_Version) == 0) {
    // Cast to the interface before it becomes void*, since the caller turns it back into exactly
    // that type and the address must match.
    found = static_cast<vr::IVRSystem*>(&g_system);
  } else if (version && std::strcmp(version, vr::IVRCompositor_Version) == 0) {
    found = static_cast<vr::IVRCompositor*>(&g_compositor);
  } else if (version && std::strcmp(version, vr::IVRSettings_Version) == 0) {
    found = static_cast<vr::IVRSettings*>(&g_settings);
  } else {
    result = vr::VRInitError_Init_InterfaceNotFound;
  }
  if (error) *error = result;
  return found;
}

uint32_t VR_GetInitToken() { return g_initToken; }
