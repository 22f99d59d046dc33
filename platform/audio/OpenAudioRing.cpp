#include "platform/audio/OpenAudioRing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio/AudioFault.h"
#include "platform/audio/NullAudioRing.h"
#include "platform/audio/SdlAudioRing.h"

namespace platform::audio {

std::unique_ptr<synth::AudioRing> OpenAudioRing(const uint8_t* guid) {
  const char* choice = std::getenv("VELL_AUDIO");
  if (choice && std::strcmp(choice, "null") == 0) return std::make_unique<NullAudioRing>();
  std::string error;
  if (auto ring = SdlAudioRing::Open(guid, error)) {
    const AudioFaultPlan faults = AudioFaultPlanFromEnvironment();
    if (faults.Drops()) ring->ScheduleDeviceLoss(faults.dropAtSeconds);
    return ring;
  }
  std::fprintf(stderr, "audio: no output device opened (%s); playing on the null output so the music clock still runs\n",
               error.c_str());
  return std::make_unique<NullAudioRing>();
}

}  // namespace platform::audio
