// XrTime on the compositor's clock: nanoseconds of the monotonic clock, so a
// time the application gets back is comparable with any other it reads.
#pragma once

#include <chrono>

#include "simhmd/Compositor.h"
#include "simhmd/openxr/XrApi.h"

namespace simhmd::openxr {

inline XrTime ToXrTime(const simhmd::Compositor& compositor, double seconds) {
  auto at = compositor.Start() +
            std::chrono::duration_cast<simhmd::Compositor::Clock::duration>(std::chrono::duration<double>(seconds));
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

inline double ToSeconds(const simhmd::Compositor& compositor, XrTime time) {
  auto at = simhmd::Compositor::Clock::time_point(std::chrono::nanoseconds(time));
  return std::chrono::duration<double>(at - compositor.Start()).count();
}

}  // namespace simhmd::openxr
