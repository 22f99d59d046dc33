// How the simulated headset runtime is set up for a run. The programs read no
// configuration; these come from the runtime's own environment variables, the
// way a real runtime has its own settings outside the application:
//
//   VELL_HMD=absent|present  absent: no runtime installed, connecting fails
//   VELL_HMD_EYE=WxH         eye image size (default 1344x1600)
//   VELL_HMD_PREVIEW=0|1     window showing both eyes side by side (default 1
//                            when a display is reachable)
//   VELL_HMD_DUMP=DIR        write eye images as PNG files into DIR
//   VELL_HMD_DUMP_EVERY=N    every Nth frame; Ns: the first frame of every N
//                            seconds (default 1s)
//   VELL_HMD_LOOK=1          slow scripted look-around instead of a head at rest
//   VELL_HMD_STATS=0         no frame statistics at shutdown (default on)
//   VELL_HMD_EXIT_AFTER=N    the runtime ends the session by itself after N
//                            frames, as when the user quits from its menu
//   VELL_HMD_LOG=1           the OpenXR runtime says why it refused each call
//                            it refused, one line each
#pragma once

#include <cstdint>
#include <string>

#include "platform/Settings.h"

namespace simhmd {

// Which frames the compositor writes out. A stride in frames alone would
// leave a machine that draws a frame in seconds with the first frame and
// nothing else, so the default counts seconds of the display's clock.
struct DumpStride {
  uint32_t frames = 0;  // 0: by seconds
  double seconds = 1.0;
};

struct RuntimeSettings {
  bool present = true;
  uint32_t eyeWidth = 1344;
  uint32_t eyeHeight = 1600;
  bool preview = true;        // subject to a display being reachable
  std::string dumpDirectory;  // empty: no images written
  DumpStride dumpEvery;
  bool lookAround = false;
  bool printStats = true;
  uint32_t exitAfter = 0;  // 0: the runtime never ends the session itself
};

// Malformed values keep the default and are refused on stderr (see
// platform/Settings.h), since nothing else would tell the user the setting
// was ignored.
RuntimeSettings ReadRuntimeSettings(platform::EnvLookup lookup = nullptr);

// VELL_HMD_LOG, read apart from the rest: the OpenXR runtime needs it before
// any headset is connected, from the first call the loader makes.
bool ReadLogSetting(platform::EnvLookup lookup = nullptr);

// The eye image sides the simulated headset offers. Below 8 the programs'
// post-processing, which halves each side three times, would be left with a
// blur level of no texels, so the headset offers no such eye.
constexpr uint32_t kSmallestEyeSide = 8;
constexpr uint32_t kLargestEyeSide = 16384;

// "WxH" with both in 8 .. 16384; false for anything else.
bool ParseEyeSize(const char* text, uint32_t* width, uint32_t* height);
// "N" (frames, 1 .. 2^30) or "Ns" (seconds, 1 .. 3600); false for anything else.
bool ParseDumpStride(const char* text, DumpStride* stride);

}  // namespace simhmd
