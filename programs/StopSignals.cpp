#include "programs/StopSignals.h"

#include <csignal>

#include "platform/os/Signals.h"
#include "platform/window/Window.h"

namespace programs {

namespace {

// The handler only stores into this: nothing else is safe inside a handler.
volatile std::sig_atomic_t g_stopSignalled = 0;

// An error box up at the time goes down with it: the program is stopping,
// and the box's own process would otherwise stay on the display.
void OnStopSignal(int) {
  g_stopSignalled = 1;
  platform::EndErrorBoxes();
}

}  // namespace

void InstallStopSignals() {
  // Once: the next signal takes the default action and ends the process;
  // blocking calls in the frame loop carry on after the first.
  platform::os::OnStopSignals(OnStopSignal, platform::os::StopRepeat::kOnce);
}

bool StopSignalled() { return g_stopSignalled != 0; }

}  // namespace programs
