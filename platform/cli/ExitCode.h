// The exit codes every tool and program ends with, so scripts can tell a
// mistake in the command line from a run that failed.
#pragma once

namespace platform::cli {

enum ExitCode : int {
  kExitDone = 0,
  kExitFailed = 1,         // the run failed; a message says why
  kExitUsage = 2,          // the command line was wrong; nothing was done
  kExitInterrupted = 130,  // stopped by SIGINT or SIGTERM (128 + SIGINT)
};

}  // namespace platform::cli
