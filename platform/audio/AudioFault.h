// Faults injected into the sound output, to try the show's recovery without
// unplugging anything. VELL_AUDIO_FAULT holds comma-separated entries:
//   drop-at:S       the output device vanishes S seconds after playback starts
//                   (the ring carries on as the null output)
//   stall-at:S:MS   S seconds after the audio thread starts, one of its sleeps
//                   lasts MS milliseconds (1 to kMaxStallMilliseconds), as on
//                   a machine that starves it
// e.g. VELL_AUDIO_FAULT=drop-at:10,stall-at:20:1500
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::audio {

// Ten minutes: longer than any show, so every stall a test could want, and
// short enough that a typing slip cannot stall a thread for weeks.
constexpr uint32_t kMaxStallMilliseconds = 600000;

struct AudioFaultPlan {
  double dropAtSeconds = -1.0;   // negative: the device never vanishes
  double stallAtSeconds = -1.0;  // negative: the thread is never stalled
  uint32_t stallMilliseconds = 0;

  bool Drops() const { return dropAtSeconds >= 0.0; }
  bool Stalls() const { return stallAtSeconds >= 0.0 && stallMilliseconds > 0; }
};

// Parses the setting's text; false with `error` set on anything it does not
// understand (the plan is then left without faults).
bool ParseAudioFaultPlan(std::string_view text, AudioFaultPlan& plan, std::string& error);

// The plan VELL_AUDIO_FAULT asks for, or none. A malformed setting is said on
// stderr and injects nothing. Read it once per run: each read says its
// refusal again.
AudioFaultPlan AudioFaultPlanFromEnvironment();

}  // namespace platform::audio
