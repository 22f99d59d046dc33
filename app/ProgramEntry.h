// What both programs do around the show: the command line (which takes only
// --help and --version), the stop signals, and a last guard that turns any
// exception that reaches the top into a message and exit code 1.
#pragma once

namespace program {

// Exit codes: 0 done, 1 failure (with a message), 2 usage error, 130 stopped.
constexpr int kUsageExitCode = 2;

// Runs `show` unless the arguments ask for help or the version or are wrong.
int RunProgram(const char* name, int argc, char** argv, int (*show)());

// VELL_SHOW_FROM=S: the show and its music start at S seconds of music time,
// 0 up to `runningTime`; 0 when unset or refused.
double ReadShowFrom(double runningTime);

// Calls `body`; an exception that escapes it is reported on stderr under
// `name` and gives 1.
int RunGuarded(const char* name, int (*body)());

}  // namespace program
