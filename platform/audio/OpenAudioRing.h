// Opens the program's output ring: the named or default device, else the
// null output (said on stderr), so there is always a ring and a clock.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/AudioFault.h"
#include "platform/audio/SoundRing.h"

namespace platform::audio {

// guid: 16 bytes naming a device, or null for the default. VELL_AUDIO=null
// in the environment skips the device and plays on the null output
// (VELL_AUDIO=device, the default, asks for the device). The device is lost
// as `faults` asks; on the null output, which has no device to lose, that is
// said on stderr instead.
std::unique_ptr<SoundRing> OpenAudioRing(const uint8_t* guid, const AudioFaultPlan& faults);

}  // namespace platform::audio
