// XrTime on the compositor's clock: nanoseconds of the monotonic clock, so a
// time the application gets back is comparable with any other it reads.
#pragma once

#include <chrono>

#include "simhmd/Compositor.h"
#include "simhmd/openxr/XrApi.h"

namespace xrrt {

inline XrTime ToXrTime(const hmd::Compositor& compositor, double seconds) {
  auto at = compositor.Start() + std::chrono::duration_cast<hmd::Compositor::Clock::duration>(
                                     std::chrono::duration<double>(seconds));
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

inline double ToSeconds(const hmd::Compositor& compositor, XrTime time) {
  auto at = hmd::Compositor::Clock::time_point(std::chrono::nanoseconds(time));
  return std::chrono::duration<double>(at - compositor.Start()).count();
}

}  // namespace xrrt
