#include "app/StopSignals.h"

#include <signal.h>

#include <csignal>

namespace {

// The handler only stores into this: nothing else is safe inside a handler.
volatile std::sig_atomic_t g_stopSignalled = 0;

void OnStopSignal(int) { g_stopSignalled = 1; }

}  // namespace

void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the next signal takes the default action and ends the
  // process; SA_RESTART: blocking calls in the frame loop carry on.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopSignalled() { return g_stopSignalled != 0; }
