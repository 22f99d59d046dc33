#include "platform/cli/ToolMain.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "platform/cli/OutputFile.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Files.h"
#include "platform/os/Signals.h"

namespace platform::cli {
namespace {

const ToolInfo* g_tool = nullptr;

void EndInterrupted(int) { EndInterruptedNow(); }

// A tool that is hung up on or killed by a signal it can catch leaves
// nothing unfinished behind, and its parent still sees the signal.
void EndBySignal(int signal) {
  platform::os::EndChildrenNow();
  RemoveUncommittedOutputs();
  platform::os::EndBySignal(signal);
}

// What --help and --version print is the run's whole result, checked as
// any output is.
int Answer(const ToolInfo& tool, const std::string& text) {
  platform::os::WritesToClosedPipesFail();
  // A text longer than the stream's buffer is partly written here: a
  // failure has its reason now, and only now.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
    return Fail(tool, std::string("cannot write standard output: ") + std::strerror(errno));
  std::string error;
  return FinishStandardOutput(error) ? kExitDone : Fail(tool, error);
}

}  // namespace

void EndInterruptedNow() {
  // Windows keeps a file a program holds open: the children end first.
  platform::os::EndChildrenNow();
  RemoveUncommittedOutputs();
  _exit(kExitInterrupted);
}

void EndOnInterrupt() {
  platform::os::OnStopSignals(EndInterrupted, platform::os::StopRepeat::kEveryTime);
  platform::os::OnEndingSignals(EndBySignal);
}

void Note(const std::string& message) {
  if (g_tool) Tell(*g_tool, message);
}

int RunGuarded(const ToolInfo& tool, const std::function<int()>& body) {
  g_tool = &tool;
  platform::os::WritesToClosedPipesFail();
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
      return Answer(tool, HelpText(tool));
    case ParseResult::Kind::Version:
      return Answer(tool, VersionLine(tool.name) + "\n");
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
    // Installed only once a run is certain, and before the body can create outputs.
    EndOnInterrupt();
    return body(parsed.arguments);
  });
}

}  // namespace platform::cli
