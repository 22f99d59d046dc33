// The frame loop: xrWaitFrame paces the application on the headset's refresh,
// xrBeginFrame and xrEndFrame bracket its work, and xrEndFrame hands the
// layers' images to the compositor.
#pragma once

#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

std::span<const EntryPoint> FrameLoopEntryPoints();

}  // namespace simhmd::openxr
