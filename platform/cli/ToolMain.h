// The top level every tool shares:
//
//   int main(int argc, char** argv) { return cli::RunTool(kTool, argc, argv, Run); }
//
// It answers --help and --version, turns a bad command line into exit code 2
// with the usage line, runs the tool, reports an exception that escaped as a
// failure (exit 1) instead of an abort, checks that standard output really
// took everything written to it (a closed pipe is a failed write, not a
// silent SIGPIPE), and makes SIGINT and SIGTERM remove uncommitted outputs
// and end with 130.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/cli/CommandLine.h"
#include "platform/cli/ExitCode.h"

namespace platform::cli {

using ToolBody = std::function<int(const Arguments&)>;

// Prints what --help or --version asked for, or the usage error, and returns
// the exit code to end with; nothing when the command line asks for a run.
//   if (auto code = cli::AnswerCommandLine(kTool, parsed)) return *code;
std::optional<int> AnswerCommandLine(const ToolInfo& tool, const ParseResult& parsed);

int RunTool(const ToolInfo& tool, int argc, const char* const* argv, const ToolBody& body);

// The same top level for code that handles its own command line: runs
// `body`, reports an escaped exception as a failure and checks standard
// output. No signal handlers are installed.
int RunGuarded(const ToolInfo& tool, const std::function<int()>& body);

// "NAME: MESSAGE" on stderr for the tool that RunTool or RunGuarded runs:
// how code below a tool's own tells the user what it did unasked (a
// leftover it removed). The run goes on.
void Note(const std::string& message);

// SIGINT and SIGTERM remove uncommitted outputs and end the process with 130;
// the other signals that end a process (SIGHUP, SIGQUIT, ...) remove them
// and end it as that signal does.
void EndOnInterrupt();
// What SIGINT and SIGTERM do, for a handler of a tool's own: ends the
// programs it started (platform::os::EndChildrenNow), removes uncommitted
// outputs and scratch files and ends the process with 130. Safe in a signal
// handler.
[[noreturn]] void EndInterruptedNow();

}  // namespace platform::cli
