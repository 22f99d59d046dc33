#include "platform/cli/ToolMain.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "platform/cli/OutputFile.h"
#include "platform/os/Files.h"
#include "platform/os/Signals.h"

namespace platform::cli {
namespace {

void EndInterrupted(int) { EndInterruptedNow(); }

}  // namespace

void EndInterruptedNow() {
  RemoveUncommittedOutputs();
  _exit(kExitInterrupted);
}

void EndOnInterrupt() { platform::os::OnStopSignals(EndInterrupted, platform::os::StopRepeat::kEveryTime); }

int RunGuarded(const ToolInfo& tool, const std::function<int()>& body) {
  int code = kExitFailed;
  try {
    code = body();
  } catch (const std::bad_alloc&) {
    code = Fail(tool, "out of memory");
  } catch (const std::exception& e) {
    code = Fail(tool, std::string("unexpected failure: ") + e.what());
  } catch (...) {
    code = Fail(tool, "unexpected failure");
  }
  std::string error;
  // A success that never reached standard output is no success.
  if (!FinishStandardOutput(error) && code == kExitDone) code = Fail(tool, error);
  return code;
}

std::optional<int> AnswerCommandLine(const ToolInfo& tool, const ParseResult& parsed) {
  switch (parsed.kind) {
    case ParseResult::Kind::Help:
      std::fputs(HelpText(tool).c_str(), stdout);
      return kExitDone;
    case ParseResult::Kind::Version:
      std::printf("%s\n", VersionLine(tool.name).c_str());
      return kExitDone;
    case ParseResult::Kind::UsageError:
      return UsageError(tool, parsed.error);
    case ParseResult::Kind::Run:
      break;
  }
  return std::nullopt;
}

int RunTool(const ToolInfo& tool, int argc, const char* const* argv, const ToolBody& body) {
  platform::os::UseBinaryStandardStreams();
  return RunGuarded(tool, [&] {
    const ParseResult parsed = ParseCommandLine(tool, argc, argv);
    if (const std::optional<int> code = AnswerCommandLine(tool, parsed)) return *code;
    EndOnInterrupt();
    return body(parsed.arguments);
  });
}

}  // namespace platform::cli
