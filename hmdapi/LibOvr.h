// The LibOVR-shaped client interface of a headset runtime: the calls, types
// and constants the program uses, declared here by us. The program reaches
// the runtime through these alone; the simulated headset (simhmd/) implements
// them. Results are negative on failure. Textures are our GPU layer's, made by
// the runtime on the device the program hands to ovr_CreateTextureSwapChainDX.
#pragma once

#include <cstdint>

#include "gpu/Gpu.h"

using ovrResult = int32_t;
constexpr ovrResult ovrSuccess = 0;
constexpr ovrResult ovrError_InvalidParameter = -1005;
constexpr ovrResult ovrError_InvalidSession = -1006;
constexpr ovrResult ovrError_NotInitialized = -3001;
constexpr ovrResult ovrError_LibLoad = -3002;
constexpr ovrResult ovrError_NoHmd = -3003;
constexpr ovrResult ovrError_TextureSwapChainFull = -1011;
constexpr ovrResult ovrError_TextureSwapChainInvalid = -1012;
constexpr ovrResult ovrError_GraphicsDevice = -1013;

struct ovrSessionState;
using ovrSession = ovrSessionState*;
struct ovrTextureSwapChainData;
using ovrTextureSwapChain = ovrTextureSwapChainData*;

struct ovrGraphicsLuid {
  char Reserved[8];
};

enum ovrEyeType { ovrEye_Left = 0, ovrEye_Right = 1, ovrEye_Count = 2 };

struct ovrFovPort {
  float UpTan;
  float DownTan;
  float LeftTan;
  float RightTan;
};

struct ovrSizei {
  int w;
  int h;
};
struct ovrVector2i {
  int x;
  int y;
};
struct ovrRecti {
  ovrVector2i Pos;
  ovrSizei Size;
};
struct ovrQuatf {
  float x, y, z, w;
};
struct ovrVector3f {
  float x, y, z;
};
struct ovrPosef {
  ovrQuatf Orientation;
  ovrVector3f Position;
};
struct ovrMatrix4f {
  float M[4][4];  // for column vectors: clip = M * v
};

struct ovrHmdDesc {
  ovrSizei Resolution;  // both eyes side by side
  float DisplayRefreshRate;
  ovrFovPort DefaultEyeFov[ovrEye_Count];
  ovrFovPort MaxEyeFov[ovrEye_Count];
};

struct ovrEyeRenderDesc {
  ovrEyeType Eye;
  ovrFovPort Fov;
  ovrPosef HmdToEyePose;
};

using ovrLogCallback = void (*)(uintptr_t userData, int level, const char* message);

enum ovrInitFlags { ovrInit_RequestVersion = 4 };

struct ovrInitParams {
  uint32_t Flags;
  uint32_t RequestedMinorVersion;
  ovrLogCallback LogCallback;
  uintptr_t UserData;
  uint32_t ConnectionTimeoutMS;
};

enum ovrTextureType { ovrTexture_2D = 0 };
enum ovrTextureFormat { OVR_FORMAT_UNKNOWN = 0, OVR_FORMAT_R8G8B8A8_UNORM = 1, OVR_FORMAT_R8G8B8A8_UNORM_SRGB = 2 };
enum ovrTextureMiscFlags { ovrTextureMisc_None = 0, ovrTextureMisc_DX_Typeless = 1 };
enum ovrTextureBindFlags { ovrTextureBind_None = 0, ovrTextureBind_DX_RenderTarget = 1 };

struct ovrTextureSwapChainDesc {
  ovrTextureType Type;
  ovrTextureFormat Format;
  int ArraySize;
  int Width;
  int Height;
  int MipLevels;
  int SampleCount;
  bool StaticImage;
  unsigned MiscFlags;
  unsigned BindFlags;
};

enum ovrTrackingOrigin { ovrTrackingOrigin_EyeLevel = 0, ovrTrackingOrigin_FloorLevel = 1 };

struct ovrSessionStatus {
  bool IsVisible;
  bool HmdPresent;
  bool HmdMounted;
  bool DisplayLost;
  bool ShouldQuit;
  bool ShouldRecenter;
};

struct ovrPoseStatef {
  ovrPosef ThePose;
  double TimeInSeconds;
};

struct ovrTrackingState {
  ovrPoseStatef HeadPose;
  unsigned StatusFlags;
};

enum ovrLayerType { ovrLayerType_Disabled = 0, ovrLayerType_EyeFov = 1 };

struct ovrLayerHeader {
  ovrLayerType Type;
  unsigned Flags;
};

struct ovrLayerEyeFov {
  ovrLayerHeader Header;
  ovrTextureSwapChain ColorTexture[ovrEye_Count];
  ovrRecti Viewport[ovrEye_Count];
  ovrFovPort Fov[ovrEye_Count];
  ovrPosef RenderPose[ovrEye_Count];
  double SensorSampleTime;
};

struct ovrViewScaleDesc;

enum ovrProjectionModifier { ovrProjection_None = 0 };

// A 16-byte audio device identifier.
struct ovrAudioGuid {
  uint8_t Bytes[16];
};

ovrResult ovr_Initialize(const ovrInitParams* params);
void ovr_Shutdown();
ovrResult ovr_Create(ovrSession* session, ovrGraphicsLuid* adapter);
void ovr_Destroy(ovrSession session);
ovrHmdDesc ovr_GetHmdDesc(ovrSession session);
ovrSizei ovr_GetFovTextureSize(ovrSession session, ovrEyeType eye, ovrFovPort fov, float pixelsPerDisplayPixel);

// The chain's textures are made on `device`.
ovrResult ovr_CreateTextureSwapChainDX(ovrSession session, gpu::Device* device, const ovrTextureSwapChainDesc* desc,
                                       ovrTextureSwapChain* chain);
ovrResult ovr_GetTextureSwapChainLength(ovrSession session, ovrTextureSwapChain chain, int* length);
// Hands out one reference to texture `index` of the chain.
ovrResult ovr_GetTextureSwapChainBufferDX(ovrSession session, ovrTextureSwapChain chain, int index,
                                          gpu::Texture2D** texture);
// The texture to draw into now; it advances on every commit.
ovrResult ovr_GetTextureSwapChainCurrentIndex(ovrSession session, ovrTextureSwapChain chain, int* index);
ovrResult ovr_CommitTextureSwapChain(ovrSession session, ovrTextureSwapChain chain);
void ovr_DestroyTextureSwapChain(ovrSession session, ovrTextureSwapChain chain);

ovrResult ovr_SetTrackingOriginType(ovrSession session, ovrTrackingOrigin origin);
ovrResult ovr_GetSessionStatus(ovrSession session, ovrSessionStatus* status);
ovrResult ovr_RecenterTrackingOrigin(ovrSession session);

ovrEyeRenderDesc ovr_GetRenderDesc2(ovrSession session, ovrEyeType eye, ovrFovPort fov);
double ovr_GetTimeInSeconds();
double ovr_GetPredictedDisplayTime(ovrSession session, long long frameIndex);
ovrTrackingState ovr_GetTrackingState(ovrSession session, double absTime, bool latencyMarker);
// Predicts the frame's display time, reads the head there and places both
// eyes on it; the sample time is when the head was read.
void ovr_GetEyePoses2(ovrSession session, long long frameIndex, bool latencyMarker, const ovrPosef hmdToEyePose[2],
                      ovrPosef outEyePoses[2], double* outSensorSampleTime);
// Hands the layers to the compositor and blocks until the frame's refresh.
ovrResult ovr_SubmitFrame2(ovrSession session, long long frameIndex, const ovrViewScaleDesc* viewScale,
                           ovrLayerHeader const* const* layers, unsigned layerCount);

// The headset's own audio output; the simulated headset has none, which is
// reported as a failure with the identifier zeroed (the default device).
ovrResult ovr_GetAudioDeviceOutGuid(ovrAudioGuid* guid);

// Right-handed projection looking down -Z, depth 0 at znear and 1 at zfar.
ovrMatrix4f ovrMatrix4f_Projection(ovrFovPort fov, float znear, float zfar, unsigned projectionModFlags);
