#pragma once

namespace platform::os {

using StopHandler = void (*)(int);

// Runs HANDLER when the user stops the program: Ctrl-C (SIGINT) or SIGTERM;
// on Windows Ctrl-C and Ctrl-Break (as SIGINT) and the closing of the
// console (as SIGTERM), after which the program has a few seconds to end.
// With kOnce the handler is removed as it runs, so a second stop takes the
// default action and ends the process at once; blocking calls interrupted by
// the first carry on where the system allows.
enum class StopRepeat { kOnce, kEveryTime };
void OnStopSignals(StopHandler handler, StopRepeat repeat);

// Runs HANDLER on the other signals that end a process unless caught: SIGHUP
// (the terminal went away), SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
// SIGXFSZ, SIGVTALRM and SIGPROF. The handler cleans up and then ends the
// process with EndBySignal, so whoever started it still learns which signal
// ended it. Windows has none of them: there this does nothing.
void OnEndingSignals(StopHandler handler);

// Ends the process by SIGNAL's own default action, as if no handler had been
// installed. Safe in a signal handler.
[[noreturn]] void EndBySignal(int signal);

// A write into a pipe whose reader has gone fails with EPIPE instead of
// ending the process by SIGPIPE, so the writer can say so and clean up, as
// it does on Windows, where there is no such signal. Children started
// later inherit it: they restore the default themselves where it matters.
void WritesToClosedPipesFail();

}  // namespace platform::os
