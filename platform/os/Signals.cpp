#include "platform/os/Signals.h"

#include <signal.h>
#include <unistd.h>

#ifdef _WIN32
#include <atomic>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace platform::os {

#ifdef _WIN32
// Ctrl-C, Ctrl-Break and the closing of the console window (or a log-off or
// shut-down) arrive as console events, each on a thread of its own. Windows
// ends the process as soon as the handler of a close returns, so that one
// waits there while the rest of the program finishes its outputs and exits;
// Windows grants it a few seconds.
namespace {
std::atomic<StopHandler> g_handler{nullptr};
std::atomic<bool> g_once{false};
std::atomic<bool> g_stopped{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const StopHandler handler = g_handler.load();
  if (!handler || (g_once && g_stopped.exchange(true))) return FALSE;  // the default: the process ends
  const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  handler(closing ? SIGTERM : SIGINT);
  if (closing) Sleep(INFINITE);
  return TRUE;
}
}  // namespace

void OnStopSignals(StopHandler handler, StopRepeat repeat) {
  g_once = repeat == StopRepeat::kOnce;
  g_stopped = false;
  g_handler = handler;
  static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  (void)installed;
}

void OnEndingSignals(StopHandler) {}

void EndBySignal(int signal) { _exit(128 + signal); }

void WritesToClosedPipesFail() {}
#else
void OnStopSignals(StopHandler handler, StopRepeat repeat) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = repeat == StopRepeat::kOnce ? SA_RESETHAND | SA_RESTART : SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void OnEndingSignals(StopHandler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Every one of them is held while a handler runs: one cleanup at a time.
  const int endings[] = {SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
  for (int ending : endings) sigaddset(&action.sa_mask, ending);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  action.sa_flags = SA_RESTART;
  for (int ending : endings) sigaction(ending, &action, nullptr);
}

void EndBySignal(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // Held while its handler runs; let loose, it takes its default action now.
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

void WritesToClosedPipesFail() { ::signal(SIGPIPE, SIG_IGN); }
#endif

}  // namespace platform::os
