// The whole show: the mirror window and device, the headset session, the
// scene, the music, one loop iteration per headset frame until the music
// clock reaches 82 s or the user asks to quit, then everything torn down in
// the reverse order of creation. One source builds the three programs; they
// differ in the headset session, the mirror window's mode, the audio device and
// the sphere's precision.
#include <cstdint>
#include <optional>

#include "app/FrameRenderer.h"
#include "app/Scene.h"
#include "data/SongData.h"
#include "device/RenderDevice.h"
#include "platform/bank/SynthBank.h"
#include "platform/window/Window.h"
#include "synth/audio/Music.h"

#if defined(VELL_HEADSET_LIBOVR)
#include "headset/libovr/LibOvrSession.h"
#include "platform/hmd/LibOvr.h"
using ProgramSession = LibOvrSession;
constexpr int32_t kWindowMode = 1;
constexpr vell::SpherePrecision kSpherePrecision = vell::SpherePrecision::Double;
#elif defined(VELL_HEADSET_OPENVR)
#include "headset/openvr/OpenVrSession.h"
using ProgramSession = OpenVrSession;
constexpr int32_t kWindowMode = 0;
constexpr vell::SpherePrecision kSpherePrecision = vell::SpherePrecision::Single;
#elif defined(VELL_HEADSET_OPENXR)
#include "headset/openxr/OpenXrSession.h"
using ProgramSession = OpenXrSession;
constexpr int32_t kWindowMode = 0;
constexpr vell::SpherePrecision kSpherePrecision = vell::SpherePrecision::Double;
#else
#error "build with VELL_HEADSET_LIBOVR, VELL_HEADSET_OPENVR or VELL_HEADSET_OPENXR"
#endif

namespace {

constexpr float kRunningTime = 82.0f;
constexpr const char* kErrorCaption = "Vell error";

// A runtime that makes the GPU's Vulkan instance and device is reached before
// the device exists; the other sessions connect in Create.
template <class Session>
bool ConnectBeforeDevice(Session& session, DisplaySettings& settings) {
  if constexpr (RuntimeMadeDeviceSession<Session>) {
    if (!session.Connect()) return false;
    settings.vulkanCreator = session.VulkanCreator();
  }
  return true;
}

}  // namespace

int main() {
  DisplaySettings settings;
  settings.width = 640;
  settings.height = 360;
  settings.windowMode = kWindowMode;
  settings.instance = nullptr;

  RenderDevice device;
  ProgramSession session(device);
  if (!ConnectBeforeDevice(session, settings)) {
    platform::ShowErrorBox("Error creating VR!", kErrorCaption);
    session.Shutdown();
    return 1;
  }
  if (!device.Create(settings)) {
    platform::ShowErrorBox("Error creating Vell window / D3D11 device!", kErrorCaption);
    session.Shutdown();
    device.Destroy();
    return 1;
  }

  if (!session.Create()) {
    platform::ShowErrorBox("Error creating VR!", kErrorCaption);
    session.Shutdown();
    device.Destroy();
    return 1;
  }

  uint32_t eyeWidth = 0, eyeHeight = 0;
  session.GetEyeImageSize(eyeWidth, eyeHeight);

  // Held in an optional so it goes, in the reverse order of its members,
  // after the music has stopped and before the session.
  std::optional<Scene> scene;
  scene.emplace(device, kSpherePrecision);
  scene->Create(eyeWidth, eyeHeight);
  FrameRenderer frames(*scene);

  // The sampled machines read their waves from the program's bank, the
  // stand-in for the system's sound bank.
  static platform::SynthBank bank;
  synth::SetMusicBank(&bank);
#if defined(VELL_HEADSET_LIBOVR)
  // Without an audio output of its own the headset leaves the identifier
  // zeroed, which names no device: the music then plays on the default one.
  ovrAudioGuid audioDevice{};
  ovr_GetAudioDeviceOutGuid(&audioDevice);
  synth::StartMusic(audioDevice.Bytes, vell_data::SongData, vell_data::SongDataLength);
#else
  synth::StartMusic(vell_data::SongData, vell_data::SongDataLength);
#endif

  while (ShowGoesOn(session, device.QuitRequested())) {
    float t = static_cast<float>(synth::GetMusicTime()) / 1000.0f;
    if (t >= kRunningTime) break;
    device.PumpMessages(nullptr);
    frames.RenderFrame(session, t);
    device.Present();
  }

  scene->ReleaseFixedStates();
  synth::StopMusic();
  scene.reset();
  session.Shutdown();
  device.Destroy();
  return 0;
}
