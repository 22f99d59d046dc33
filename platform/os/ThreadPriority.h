#pragma once

#include <string>

namespace platform::os {

// Gives the calling thread the highest priority the system grants a normal
// user: POSIX real-time scheduling (SCHED_FIFO), or Windows' time-critical
// priority. Returns true, or false with the system's reason in *why.
bool RaiseThreadToRealTime(std::string* why);

}  // namespace platform::os
