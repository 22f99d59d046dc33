// A ring on a real SDL output device without a sound card: SDL's dummy
// driver consumes audio at real-time pace. The device vanishes after the
// given seconds of playback (see platform/audio/AudioFault.h).
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/audio/SdlAudioRing.h"
#include "platform/os/Environment.h"

namespace hardening {

inline std::unique_ptr<platform::audio::SdlAudioRing> OpenDeviceRingLostAfter(double seconds, std::string& error) {
  platform::os::SetEnvironment("SDL_AUDIODRIVER", "dummy");
  auto ring = platform::audio::SdlAudioRing::Open(nullptr, error);
  if (ring) ring->ScheduleDeviceLoss(seconds);
  return ring;
}

}  // namespace hardening
