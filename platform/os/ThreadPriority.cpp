#include "platform/os/ThreadPriority.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>

#include <cstring>
#endif

namespace platform::os {

#ifdef _WIN32
// The threads library of mingw knows no real-time policy; Windows' own
// priority classes are the way there.
bool RaiseThreadToRealTime(std::string* why) {
  if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)) return true;
  *why = "SetThreadPriority failed with error " + std::to_string(GetLastError());
  return false;
}
#else
bool RaiseThreadToRealTime(std::string* why) {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  const int result = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  if (result == 0) return true;
  *why = std::strerror(result);
  return false;
}
#endif

}  // namespace platform::os
