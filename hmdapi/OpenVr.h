// The OpenVR-shaped interface of a headset runtime: the loader functions and
// the three interfaces the program uses, with only the methods it calls,
// declared here by us. The program reaches the runtime through these alone;
// the simulated headset (simhmd/) implements them. Matrices are the runtime's:
// 3 x 4 rows of a column-vector transform, or 4 x 4 for column vectors.
#pragma once

#include <cstdint>

namespace vr {

enum EVREye { Eye_Left = 0, Eye_Right = 1 };

enum EVRInitError {
  VRInitError_None = 0,
  VRInitError_Init_InstallationNotFound = 100,
  VRInitError_Init_InterfaceNotFound = 105,
  VRInitError_Init_NotInitialized = 112,
  VRInitError_Init_AlreadyRunning = 113,
};

enum EVRApplicationType { VRApplication_Other = 0, VRApplication_Scene = 1 };

enum EVRCompositorError {
  VRCompositorError_None = 0,
  VRCompositorError_DoNotHaveFocus = 101,
  VRCompositorError_InvalidTexture = 102,
  VRCompositorError_TextureUsesUnsupportedFormat = 105,
};

enum EVRSettingsError { VRSettingsError_None = 0, VRSettingsError_ReadFailed = 3 };

enum ETextureType { TextureType_DirectX = 0 };
enum EColorSpace { ColorSpace_Auto = 0, ColorSpace_Gamma = 1, ColorSpace_Linear = 2 };
enum EVRSubmitFlags { Submit_Default = 0 };
enum ETrackingResult { TrackingResult_Uninitialized = 1, TrackingResult_Running_OK = 200 };

struct HmdMatrix34_t {
  float m[3][4];
};
struct HmdMatrix44_t {
  float m[4][4];
};
struct HmdVector3_t {
  float v[3];
};

struct TrackedDevicePose_t {
  HmdMatrix34_t mDeviceToAbsoluteTracking;
  HmdVector3_t vVelocity;
  HmdVector3_t vAngularVelocity;
  ETrackingResult eTrackingResult;
  bool bPoseIsValid;
  bool bDeviceIsConnected;
};

constexpr uint32_t k_unMaxTrackedDeviceCount = 64;
constexpr uint32_t k_unTrackedDeviceIndex_Hmd = 0;

// For TextureType_DirectX the handle is a gpu::Texture2D* of the program's
// device; the runtime finds the device (and its context) from the texture.
struct Texture_t {
  void* handle;
  ETextureType eType;
  EColorSpace eColorSpace;
};

struct VRTextureBounds_t {
  float uMin, vMin, uMax, vMax;
};

enum EVREventType { VREvent_None = 0, VREvent_Quit = 700 };

struct VREvent_t {
  uint32_t eventType;  // EVREventType
  uint32_t trackedDeviceIndex;
  float eventAgeSeconds;
};

class IVRSystem {
 public:
  virtual void GetRecommendedRenderTargetSize(uint32_t* width, uint32_t* height) = 0;
  // Right-handed, looking down -Z, depth 0 at nearZ and 1 at farZ.
  virtual HmdMatrix44_t GetProjectionMatrix(EVREye eye, float nearZ, float farZ) = 0;
  virtual HmdMatrix34_t GetEyeToHeadTransform(EVREye eye) = 0;
  // The next event, if any: false when there is none. `size` is
  // sizeof(VREvent_t) of the caller's build.
  virtual bool PollNextEvent(VREvent_t* event, uint32_t size) = 0;

 protected:
  ~IVRSystem() = default;
};

class IVRCompositor {
 public:
  // Blocks until the compositor is ready for the next frame, then fills the
  // poses predicted for it (entry 0 is the headset).
  virtual EVRCompositorError WaitGetPoses(TrackedDevicePose_t* renderPoses, uint32_t renderPoseCount,
                                          TrackedDevicePose_t* gamePoses, uint32_t gamePoseCount) = 0;
  virtual EVRCompositorError Submit(EVREye eye, const Texture_t* texture, const VRTextureBounds_t* bounds,
                                    EVRSubmitFlags flags) = 0;

 protected:
  ~IVRCompositor() = default;
};

class IVRSettings {
 public:
  virtual void SetInt32(const char* section, const char* key, int32_t value, EVRSettingsError* error) = 0;
  virtual int32_t GetInt32(const char* section, const char* key, EVRSettingsError* error) = 0;

 protected:
  ~IVRSettings() = default;
};

inline constexpr const char* IVRSystem_Version = "IVRSystem_021";
inline constexpr const char* IVRCompositor_Version = "IVRCompositor_024";
inline constexpr const char* IVRSettings_Version = "IVRSettings_003";

}  // namespace vr

// The loader's entry points.
uint32_t VR_InitInternal2(vr::EVRInitError* error, vr::EVRApplicationType type, const char* startupInfo);
void VR_ShutdownInternal();
bool VR_IsInterfaceVersionValid(const char* version);
void* VR_GetGenericInterface(const char* version, vr::EVRInitError* error);
uint32_t VR_GetInitToken();
