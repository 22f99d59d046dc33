/*
 * Handles the command line around a show and reads where its music starts. Arguments are parsed
 * first: a request for help or the version is answered, a wrong argument is refused, and only what
 * remains installs the stop signals and runs the show under the guard. The starting second comes
 * from the environment, not from the arguments.
 */
#include "programs/ProgramEntry.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "programs/StopSignals.h"
#include "platform/Settings.h"
#include "platform/cli/Numbers.h"
#include "platform/cli/ToolMain.h"

namespace programs {
namespace {

constexpr const char* kDescription =
    "Plays the Vell show: the scene in the headset, the music on the sound output,\n"
    "82 seconds of music time. Esc, closing the mirror window, Ctrl-C or SIGTERM\n"
    "end it early. The simulated headset runtime and the sound output take their\n"
    "settings from VELL_* environment variables (see the README), e.g.\n"
    "VELL_HMD_EYE=WxH, VELL_HMD_DUMP=DIR, VELL_AUDIO=null, VELL_SHOW_FROM=SECONDS.\n"
    "Without a display, run it through scripts/run-demo.sh or xvfb-run.";
constexpr const char* kExitCodes = "Exit codes: 0 done, 1 failure, 2 usage error, 130 stopped by a signal.";

}  // namespace

int RunProgram(const char* name, int argc, char** argv, int (*show)()) {
  const platform::cli::ToolInfo program{name, "[--help | --version]", kDescription, {}, {}, kExitCodes};
  const platform::cli::ParseResult parsed = platform::cli::ParseCommandLine(program, argc, argv);
  // A tool's --help and --version win over whatever else is given; the
  // programs take one of them alone, so anything beside it is a usage error.
  const bool answers =
      parsed.kind == platform::cli::ParseResult::Kind::Help || parsed.kind == platform::cli::ParseResult::Kind::Version;
  // With more than two entries argv[2] exists. "--help x" blames x, the word after the option,
  // while "x --help" blames x in first place, so the message names the stray word and not the
  // option.
  if (answers && argc > 2)
    return platform::cli::UsageError(program, std::string("unexpected argument '") +
                                                  argv[std::string_view(argv[1]).starts_with("--") ? 2 : 1] + "'");
  // An empty optional means the command line asked for nothing that ends the run here.
  if (const std::optional<int> code = platform::cli::AnswerCommandLine(program, parsed)) return *code;
  if (!parsed.arguments.Positional().empty())
    return platform::cli::UsageError(program, "unexpected argument '" + parsed.arguments.Positional()[0] + "'");
  InstallStopSignals();
  return platform::cli::RunGuarded(program, show);
}

double ReadShowFrom(double runningTime) {
  double seconds = 0.0;
  // %g prints at most six significant digits, so 32 bytes are ample; 82.0 becomes "82".
  char limit[32];
  std::snprintf(limit, sizeof limit, "%g", runningTime);
  platform::Settings().Parse(
      "VELL_SHOW_FROM",
      [&](const char* text) {
        double value = 0.0;
        // Both ends count as valid: with a running time of 82, "82" passes and "82.5" is refused.
        // Written as a negated range so that a NaN, which fails each comparison, is refused too.
        if (!platform::cli::ReadNumber(text, value) || !(value >= 0.0 && value <= runningTime)) return false;
        // Stored only after the check, so a refused text leaves the 0 set above.
        seconds = value;
        return true;
      },
      std::string("seconds of music time from 0 to ") + limit, "0, the start");
  return seconds;
}

}  // namespace programs
