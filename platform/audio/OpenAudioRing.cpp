/*
 * Picks the output: VELL_AUDIO=null goes straight to the null ring, otherwise the device is tried
 * and a failure to open it falls back to the same null ring. Either way the caller gets a ring.
 */
#include "platform/audio/OpenAudioRing.h"

#include <string>

#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/audio/AudioFault.h"
#include "platform/audio/NullAudioRing.h"
#include "platform/audio/QuietAlsa.h"
#include "platform/audio/SdlAudioRing.h"

namespace platform::audio {

namespace {

std::unique_ptr<SoundRing> NullOutput(const AudioFaultPlan& faults) {
  // Concerns the drop alone; a stall acts on the audio thread and does not depend on the ring.
  if (faults.Drops())
    Log("audio", LogLevel::Note, "VELL_AUDIO_FAULT drop-at:%g is not applied: the null output has no device to lose",
        faults.dropAtSeconds);
  return std::make_unique<NullAudioRing>();
}

}  // namespace

std::unique_ptr<SoundRing> OpenAudioRing(const uint8_t* guid, const AudioFaultPlan& faults) {
  enum { kDevice, kNull };
  if (platform::Settings().Choice("VELL_AUDIO", {"device", "null"}, kDevice, "the sound device") == kNull)
    return NullOutput(faults);
  // Must come before Open, where SDL may load ALSA and let it print.
  QuietAlsaErrors();
  std::string error;
  if (auto ring = SdlAudioRing::Open(guid, error)) {
    if (faults.Drops()) ring->ScheduleDeviceLoss(faults.dropAtSeconds);
    return ring;
  }
  Log("audio", LogLevel::Warning,
      "no output device opened (%s); playing on the null output so the music clock still runs", error.c_str());
  return NullOutput(faults);
}

}  // namespace platform::audio
