// What demo_openxr tells a user whose OpenXR loader found no runtime that
// loads: where the loader looked, in the order it looks, and how to try the
// simulated headset instead.
#pragma once

#include <string>

#include "platform/Settings.h"

namespace headset::openxr {

// The loader's search as one line, with this environment's folders:
//   "the OpenXR loader looks for the active runtime in XR_RUNTIME_JSON (not
//    set), then in openxr/1/active_runtime.json under /home/u/.config,
//    /etc/xdg and /etc"
// On Windows the registry takes the folders' place.
std::string RuntimeSearchLine(platform::EnvLookup lookup = nullptr);

// "to try the simulated headset, set XR_RUNTIME_JSON=MANIFEST", with the
// manifest the build wrote (`manifest`) where it is there, else where the
// build writes it.
std::string SimulatedRuntimeHint(const std::string& manifest);

}  // namespace headset::openxr
