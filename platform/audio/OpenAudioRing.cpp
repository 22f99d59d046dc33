#include "platform/audio/OpenAudioRing.h"

#include <string>

#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/audio/AudioFault.h"
#include "platform/audio/NullAudioRing.h"
#include "platform/audio/QuietAlsa.h"
#include "platform/audio/SdlAudioRing.h"

namespace platform::audio {

std::unique_ptr<SoundRing> OpenAudioRing(const uint8_t* guid) {
  enum { kDevice, kNull };
  if (platform::Settings().Choice("VELL_AUDIO", {"device", "null"}, kDevice, "the sound device") == kNull)
    return std::make_unique<NullAudioRing>();
  QuietAlsaErrors();
  std::string error;
  if (auto ring = SdlAudioRing::Open(guid, error)) {
    const AudioFaultPlan faults = AudioFaultPlanFromEnvironment();
    if (faults.Drops()) ring->ScheduleDeviceLoss(faults.dropAtSeconds);
    return ring;
  }
  Log("audio", LogLevel::Warning,
      "no output device opened (%s); playing on the null output so the music clock still runs", error.c_str());
  return std::make_unique<NullAudioRing>();
}

}  // namespace platform::audio
