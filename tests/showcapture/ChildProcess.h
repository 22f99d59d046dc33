// A program run as a child with its output captured, so a test can wait for
// what it says, signal it, and read how it ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace capturetest {

class ChildProcess {
 public:
  // `environment` entries "NAME=value" replace or add to the test's own.
  // Standard output and standard error both go to Output().
  ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  // Reads output until it contains `text`, the child closes it, or the time
  // is up. True when the text was seen.
  bool WaitForOutput(const std::string& text, std::chrono::duration<double> timeout);
  void Signal(int signal);
  // Reads the rest of the output and waits for the end; the exit code, or
  // 128 + the signal that ended it. Killed, with -1, after the timeout.
  int Wait(std::chrono::duration<double> timeout = std::chrono::seconds(240));
  const std::string& Output() const { return output_; }

 private:
  // False once the output is closed or the deadline passed.
  bool ReadSome(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int reader_ = -1;
  int exitCode_ = -1;
  std::string output_;
};

// Runs to the end; the exit code, with the output in *output.
int RunProgram(const std::vector<std::string>& args, std::string* output = nullptr,
               const std::vector<std::string>& environment = {});

}  // namespace capturetest
