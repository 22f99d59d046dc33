#include "programs/StopSignals.h"

#include <csignal>

#include "platform/os/Signals.h"

namespace programs {

namespace {

// The handler only stores into this: nothing else is safe inside a handler.
volatile std::sig_atomic_t g_stopSignalled = 0;

void OnStopSignal(int) { g_stopSignalled = 1; }

}  // namespace

void InstallStopSignals() {
  // Once: the next signal takes the default action and ends the process;
  // blocking calls in the frame loop carry on after the first.
  platform::os::OnStopSignals(OnStopSignal, platform::os::StopRepeat::kOnce);
}

bool StopSignalled() { return g_stopSignalled != 0; }

}  // namespace programs
