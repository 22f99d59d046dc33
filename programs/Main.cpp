// The whole show: the mirror window and device, the headset session, the
// scene, the music, one loop iteration per headset frame until the music
// clock reaches 82 s or the user asks to quit, then everything torn down in
// the reverse order of creation. One source builds the three programs; they
// differ in the headset session, the mirror window's mode, the audio device and
// the sphere's precision.
#include <cstdint>
#include <memory>
#include <string>

#include "data/ProgramBank.h"
#include "scene/FrameRenderer.h"
#include "programs/ProgramEntry.h"
#include "programs/Show.h"
#include "programs/StopSignals.h"
#include "data/SongData.h"
#include "device/RenderDevice.h"
#include "programs/ProgramMusic.h"
#include "synth/ShowLength.h"
#include "synth/bank/SynthBank.h"
#include "gpu/Gpu.h"
#include "platform/Log.h"
#include "platform/cli/ExitCode.h"
#include "platform/window/Window.h"

#if defined(VELL_HEADSET_LIBOVR)
#include "headset/libovr/LibOvrSession.h"
#include "hmdapi/LibOvr.h"
using ProgramSession = headset::LibOvrSession;
constexpr const char* kProgramName = "demo_ovr";
constexpr device::WindowMode kWindowMode = device::WindowMode::FullScreen;
constexpr bool kMirrorVsync = true;
// The mirror window shows black.
device::MirrorView ProgramMirrorView() { return device::MirrorView::Black; }
constexpr geometry::SpherePrecision kSpherePrecision = geometry::SpherePrecision::Double;
#elif defined(VELL_HEADSET_OPENVR)
#include "headset/openvr/OpenVrSession.h"
using ProgramSession = headset::OpenVrSession;
constexpr const char* kProgramName = "demo_openvr";
constexpr device::WindowMode kWindowMode = device::WindowMode::Captioned;
constexpr bool kMirrorVsync = true;
device::MirrorView ProgramMirrorView() { return device::MirrorView::Black; }
constexpr geometry::SpherePrecision kSpherePrecision = geometry::SpherePrecision::Single;
#elif defined(VELL_HEADSET_OPENXR)
#include "headset/openxr/OpenXrSession.h"
using ProgramSession = headset::OpenXrSession;
constexpr const char* kProgramName = "demo_openxr";
constexpr device::WindowMode kWindowMode = device::WindowMode::Captioned;
// xrWaitFrame alone paces the frames: the mirror never waits for its display.
constexpr bool kMirrorVsync = false;
// Onlookers see the show through the mirror window: the left eye unless
// VELL_MIRROR says otherwise.
device::MirrorView ProgramMirrorView() { return device::ReadMirrorView(device::MirrorView::LeftEye); }
constexpr geometry::SpherePrecision kSpherePrecision = geometry::SpherePrecision::Double;
#else
#error "build with VELL_HEADSET_LIBOVR, VELL_HEADSET_OPENVR or VELL_HEADSET_OPENXR"
#endif

namespace programs {
namespace {

constexpr const char* kErrorCaption = "Vell error";
const char* g_programPath = kProgramName;  // as the program was started

// A start-up error: the message box, and on stderr what a user can do.
void ReportStartUpError(const char* message) {
  platform::ShowErrorBox(message, kErrorCaption);
  // The window system falls back to an off-screen driver without a display,
  // so only the environment tells that none was named.
  if (platform::NoDisplayNamed())
    platform::Log(kProgramName, platform::LogLevel::Note,
                  "no display; to run without one: bash scripts/run-demo.sh, or VELL_ERROR_BOX=0 xvfb-run -a %s",
                  g_programPath);
}

// Start-up, then the frame loop until the show ends. False after a start-up
// error, which has been reported.
bool PlayShow(programs::Show& show) {
  device::DisplaySettings settings;
  settings.width = 640;
  settings.height = 360;
  settings.windowMode = kWindowMode;
  settings.vsync = kMirrorVsync;
  settings.mirror = ProgramMirrorView();

  device::RenderDevice& device = show.Device();
  headset::HeadsetSession& session = show.TakeSession(std::make_unique<ProgramSession>(device));
  // A runtime that makes the GPU's Vulkan instance and device is reached
  // before the device exists; the other sessions connect in Create.
  if (!session.Connect()) {
    ReportStartUpError("Error creating VR!");
    return false;
  }
  settings.vulkanCreator = session.VulkanCreator();
  if (!device.Create(settings)) {
    ReportStartUpError("Error creating Vell window / D3D11 device!");
    return false;
  }

  if (!session.Create()) {
    ReportStartUpError("Error creating VR!");
    return false;
  }

  uint32_t eyeWidth = 0, eyeHeight = 0;
  session.GetEyeImageSize(eyeWidth, eyeHeight);
  const std::string refusal = render::EyeSizeRefusal(device, eyeWidth, eyeHeight);
  if (!refusal.empty()) {
    // Targets too large for the device would be left empty and the show
    // drawn into nothing, too small ones would leave a blur level of no
    // texels, so the run stops here.
    platform::Log(kProgramName, platform::LogLevel::Error, "the headset's eye images of %ux%u are %s", eyeWidth,
                  eyeHeight, refusal.c_str());
    ReportStartUpError("Error creating VR!");
    return false;
  }

  // Nothing the set-up lacks stops the show: each part that could not be
  // made binds and draws as nothing, so the pictures lack what it was for.
  // One line says which parts those are.
  if (!show.BuildScene(kSpherePrecision, eyeWidth, eyeHeight))
    platform::Log(kProgramName, platform::LogLevel::Warning, "the scene was built without the %s; the show plays on",
                  show.Missing().Listed().c_str());
  scene::FrameRenderer frames(show.Scene(), show.PostChain());

  // The sampled machines read their waves from the program's bank, the
  // stand-in for the system's sound bank.
  static data::SynthBank bank;
  programs::SetMusicBank(&bank);
  programs::SetMusicStart(programs::ReadShowFrom(synth::kShowLength));
#if defined(VELL_HEADSET_LIBOVR)
  // Without an audio output of its own the headset leaves the identifier
  // zeroed, which names no device: the music then plays on the default one.
  ovrAudioGuid audioDevice{};
  ovr_GetAudioDeviceOutGuid(&audioDevice);
  show.StartMusic(audioDevice.Bytes, data::SongData, data::SongDataLength);
#else
  show.StartMusic(nullptr, data::SongData, data::SongDataLength);
#endif

  // Past the start-up errors above, what the GPU could not make (the layer
  // said what) is left empty and the show is drawn without it.
  if (gpu::FailedCreations() > 0)
    platform::Log(kProgramName, platform::LogLevel::Warning, "the show goes on without what the GPU could not make");

  while (session.ShowGoesOn(device.QuitRequested() || programs::StopSignalled())) {
    const float t = programs::GetMusicTime();
    if (t >= synth::kShowLength) break;
    device.PumpMessages(nullptr);
    frames.RenderFrame(session, t);
    device.Present();
  }
  return true;
}

int RunShow() {
  {
    // Torn down on leaving this block, in the show's order, on every path.
    programs::Show show;
    if (!PlayShow(show)) return 1;
  }
  return programs::StopSignalled() ? platform::cli::kExitInterrupted : platform::cli::kExitDone;
}

}  // namespace
}  // namespace programs

int main(int argc, char** argv) {
  if (argc > 0) programs::g_programPath = argv[0];
  return programs::RunProgram(kProgramName, argc, argv, programs::RunShow);
}
