// The running children of PipedChild, which EndChildrenNow ends, shared by
// the system-neutral part and each system's own (ChildProcessPosix.cpp,
// ChildProcessWindows.cpp). Not seen outside platform/os.
#pragma once

#include <cstdint>

namespace platform::os {

// A child as its system knows it: a POSIX process id, or a Windows process
// HANDLE; 0 is none.
using ChildId = std::intptr_t;

// Listed from its start until it was waited for. Both are safe beside a
// signal handler that reads the list.
void RememberChild(ChildId child);
void ForgetChild(ChildId child);

// Each system's way to end one child at once and wait until its files are
// closed. Safe in a signal handler.
void EndChildAtOnce(ChildId child);

}  // namespace platform::os
