#include "platform/os/Signals.h"

#include <signal.h>

namespace platform::os {

#ifdef _WIN32
// The C runtime delivers Ctrl-C as SIGINT on a thread of its own and resets
// the handler before each call, which is kOnce already; kEveryTime installs
// it again first.
namespace {
StopHandler g_handler = nullptr;
void Reinstall(int signal) {
  ::signal(signal, Reinstall);
  g_handler(signal);
}
}  // namespace

void OnStopSignals(StopHandler handler, StopRepeat repeat) {
  g_handler = handler;
  StopHandler installed = repeat == StopRepeat::kOnce ? handler : Reinstall;
  ::signal(SIGINT, installed);
  ::signal(SIGTERM, installed);
}

void WritesToClosedPipesFail() {}
#else
void OnStopSignals(StopHandler handler, StopRepeat repeat) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = repeat == StopRepeat::kOnce ? SA_RESETHAND | SA_RESTART : 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void WritesToClosedPipesFail() { ::signal(SIGPIPE, SIG_IGN); }
#endif

}  // namespace platform::os
