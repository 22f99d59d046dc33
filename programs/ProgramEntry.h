// What both programs do around the show, in the conventions every tool
// shares (platform/cli): the command line, which takes only --help and
// --version; the stop signals, which end the show as Esc does; and the last
// guard, which turns any exception that reaches the top into a message and
// exit code 1.
#pragma once

namespace programs {

// Runs `show` unless the arguments ask for help or the version or are wrong.
int RunProgram(const char* name, int argc, char** argv, int (*show)());

// VELL_SHOW_FROM=S: the show and its music start at S seconds of music time,
// 0 up to `runningTime`; 0 when unset or refused.
double ReadShowFrom(double runningTime);

}  // namespace programs
