#include "simhmd/SimulatedHeadset.h"

#include "platform/Log.h"

namespace simhmd {
namespace {

// Default field of view of each eye, as tangents; the outer side (left of the
// left eye) is wider than the side towards the nose.
constexpr FovTangents kLeftEyeFov{1.30f, 1.30f, 1.15f, 1.00f};

std::unique_ptr<SimulatedHeadset> g_headset;
int g_connections = 0;

}  // namespace

DisplayDesc MakeDisplay(const RuntimeSettings& settings) {
  DisplayDesc d;
  d.eyeWidth = settings.eyeWidth;
  d.eyeHeight = settings.eyeHeight;
  d.fov[0] = kLeftEyeFov;
  d.fov[1] = FovTangents{kLeftEyeFov.up, kLeftEyeFov.down, kLeftEyeFov.right, kLeftEyeFov.left};
  return d;
}

SimulatedHeadset::SimulatedHeadset(const RuntimeSettings& settings)
    : settings_(settings),
      display_(MakeDisplay(settings)),
      tracking_(settings.lookAround, display_.ipd),
      compositor_(settings, display_.refreshHz) {}

void SimulatedHeadset::Recenter() {
  tracking_.Recenter(compositor_.Now());
  recenterRequested_ = false;
}

SimulatedHeadset* ConnectHeadset(std::string* error) {
  if (!g_headset) {
    RuntimeSettings settings = ReadRuntimeSettings();
    if (!settings.present) {
      if (error) *error = "no headset runtime installed";
      return nullptr;
    }
    g_headset = std::make_unique<SimulatedHeadset>(settings);
  }
  ++g_connections;
  return g_headset.get();
}

void DisconnectHeadset() {
  if (g_connections == 0) return;
  if (--g_connections > 0) return;
  // A frame still being prepared (eyes submitted, no next pose wait) counts.
  if (g_headset->Compositor().FrameOpen()) g_headset->Compositor().EndFrame();
  const RuntimeSettings& s = g_headset->Settings();
  if (s.printStats) {
    const std::string stats = g_headset->Compositor().StatsLine(s.eyeWidth, s.eyeHeight);
    platform::Log("hmd", platform::LogLevel::Note, "%s", stats.c_str());
  }
  g_headset.reset();
}

SimulatedHeadset* CurrentHeadset() { return g_headset.get(); }

}  // namespace simhmd
