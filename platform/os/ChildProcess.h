#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Another program run beside this one, fed through a pipe on its standard
// input, as POSIX and Windows each start one.
namespace platform::os {

// Whether `program` can be started: an executable file when it names a
// folder, otherwise one of that name where the system looks for programs
// (PATH; on Windows also the program's own folder, the current folder and
// the system's, with ".exe" added when the name has no extension).
bool ProgramExists(const std::string& program);

// Why ProgramExists said no, for a message after "cannot run PROGRAM: ":
// "it was not found", "it is a folder", "it is not executable".
std::string WhyNoProgram(const std::string& program);

// `word` as one word of a command line that a person types into this
// system's shell (a POSIX shell, or the Windows command prompt) and that
// reaches the program as it stands.
std::string QuoteForCommandLine(const std::string& word);

// The command line Windows hands a program for `words`, quoted so that its C
// runtime splits it back into the same words. Pure text, on every system.
std::string WindowsCommandLine(const std::vector<std::string>& words);

// Ends every PipedChild still running at once, as a second Ctrl-C ends the
// program: its files can then be removed, which Windows refuses while a
// program holds them open. Safe in a signal handler.
void EndChildrenNow();

class PipedChild {
 public:
  PipedChild() = default;
  // Ends a child still running as Finish does.
  ~PipedChild();
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  // Starts `program` with `arguments` from an argument vector, never through
  // a shell, so names with spaces or quotes reach it as they are. It keeps
  // our standard output and error, reads the pipe as its standard input,
  // and gets no Ctrl-C of ours (a process group of its own, on Windows a
  // console of its own): a stop at the terminal reaches only us, and we end
  // its input properly. NotFound when there is no such program.
  enum class StartResult { kStarted, kNotFound, kFailed };
  StartResult Start(const std::string& program, const std::vector<std::string>& arguments, std::string& error);

  // Writes all of `size` bytes. kReaderGone when the child closed its input
  // or ended; kFailed with the system's reason in `error` otherwise.
  enum class WriteResult { kWritten, kReaderGone, kFailed };
  WriteResult Write(const void* data, size_t size, std::string& error);

  // Closes the child's input, which tells it the stream is over, and waits
  // for it to end. True when it exited with 0; otherwise `how` says how it
  // ended ("exit code 3", "signal Killed"). True when nothing was started.
  bool Finish(std::string& how);

 private:
#ifdef _WIN32
  void* process_ = nullptr;  // HANDLE
  void* input_ = nullptr;    // HANDLE
#else
  int pid_ = -1;
  int input_ = -1;
#endif
};

}  // namespace platform::os
