// The simulated headset runtime: one display, one tracked head and one
// compositor, shared by the LibOVR-shaped and the OpenVR-shaped layers. A
// process connects once per API layer in use; the first connection reads the
// runtime settings and the last disconnection prints the frame statistics.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gpu/Gpu.h"
#include "simhmd/Compositor.h"
#include "simhmd/HeadsetMath.h"
#include "simhmd/RuntimeSettings.h"
#include "simhmd/Tracking.h"

namespace simhmd {

struct DisplayDesc {
  uint32_t eyeWidth = 1344;
  uint32_t eyeHeight = 1600;
  double refreshHz = 90.0;
  FovTangents fov[2];  // left, right: mirror images of each other
  float ipd = 0.064f;  // metres
};

DisplayDesc MakeDisplay(const RuntimeSettings& settings);

class SimulatedHeadset {
 public:
  explicit SimulatedHeadset(const RuntimeSettings& settings);

  const DisplayDesc& Display() const { return display_; }
  Tracking& Tracker() { return tracking_; }
  simhmd::Compositor& Compositor() { return compositor_; }
  const RuntimeSettings& Settings() const { return settings_; }

  // The runtime's own wish that the application recentre (as after the user
  // held the headset's button); taken by the next status query.
  void RequestRecenter() { recenterRequested_ = true; }
  bool RecenterRequested() const { return recenterRequested_; }
  void Recenter();
  // The user quit from the runtime's menu (VELL_HMD_EXIT_AFTER frames have
  // been handed over); each API layer says so its own way.
  bool UserQuit() const { return settings_.exitAfter > 0 && compositor_.FramesReceived() >= settings_.exitAfter; }

 private:
  RuntimeSettings settings_;
  DisplayDesc display_;
  Tracking tracking_;
  simhmd::Compositor compositor_;
  bool recenterRequested_ = false;
};

// Connects to the runtime. Null, with the reason in *error, when the runtime
// is absent (VELL_HMD=absent).
SimulatedHeadset* ConnectHeadset(std::string* error);
// Ends one connection; the last one prints the statistics and closes the
// runtime.
void DisconnectHeadset();
// The connected runtime, or null.
SimulatedHeadset* CurrentHeadset();

}  // namespace simhmd
