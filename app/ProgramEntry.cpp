/*
 * Settles the command line before anything of the show starts: arguments are answered or refused
 * at once, and only a bare call installs the stop signals and enters the show under the exception
 * guard. The value that leaves the guard is the program's exit code.
 */
#include "app/ProgramEntry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <exception>
#include <new>

#include "VellVersion.h"
#include "app/StopSignals.h"
#include "platform/Settings.h"

namespace program {
namespace {

void PrintHelp(const char* name) {
  std::printf(
      "usage: %s [--help] [--version]\n"
      "\n"
      "Plays the Vell show (%s): the scene in the headset, the music on the sound\n"
      "output, 82 seconds of music time. Esc, closing the mirror window, Ctrl-C or\n"
      "SIGTERM end it early. The simulated headset runtime and the sound output take\n"
      "their settings from VELL_* environment variables (see the README), e.g.\n"
      "VELL_HMD_EYE=WxH, VELL_HMD_DUMP=DIR, VELL_AUDIO=null, VELL_SHOW_FROM=SECONDS.\n"
      "Without a display, run it through scripts/run-demo.sh or xvfb-run.\n"
      "\n"
      "Exit codes: 0 done, 1 failure, 2 usage error, 130 stopped by a signal.\n",
      name, VELL_VERSION);
}

}  // namespace

double ReadShowFrom(double runningTime) {
  double seconds = 0.0;
  char limit[32];
  // %g drops trailing zeros, so 82.0 appears in the message as "82".
  std::snprintf(limit, sizeof limit, "%g", runningTime);
  platform::Settings().Parse(
      "VELL_SHOW_FROM",
      [&](const char* text) {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        // The whole text must be a number, so "12s" is refused at the 's'. The range test is
        // written as a negation because NaN fails both comparisons and is refused too; with a
        // limit of 82, "82" passes and "82.5" does not. A refusal leaves `seconds` at 0.
        if (*end != '\0' || !(value >= 0.0 && value <= runningTime)) return false;
        seconds = value;
        return true;
      },
      std::string("seconds of music time from 0 to ") + limit, "0, the start");
  return seconds;
}

int RunGuarded(const char* name, int (*body)()) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler has to come first to be reached.
    std::fprintf(stderr, "%s: out of memory\n", name);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: stopped by an unexpected error: %s\n", name, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: stopped by an unexpected error\n", name);
  }
  return 1;
}

int RunProgram(const char* name, int argc, char** argv, int (*show)()) {
  if (argc > 1) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
      PrintHelp(name);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("%s %s\n", name, VELL_VERSION);
      return 0;
    }
    // Two or more arguments end here even if the first is a known option, because the options
    // above are accepted only alone.
    std::fprintf(stderr, "%s: unexpected argument '%s'\nusage: %s [--help] [--version]\ntry '%s --help'\n", name,
                 argv[1], name, name);
    return kUsageExitCode;
  }
  InstallStopSignals();
  return RunGuarded(name, show);
}

}  // namespace program
