// Runs one of the programs as a child process with its own environment and
// its output captured, so tests can act on it while it runs and read what it
// said and how it ended.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace programs {

class ProgramRun {
 public:
  // `environment` entries override the test's own; a null value removes the
  // variable.
  ProgramRun(const std::string& path, const std::map<std::string, const char*>& environment,
             const std::string& outputPath, const std::vector<std::string>& arguments = {});
  ~ProgramRun();

  bool Started() const { return pid_ > 0; }
  int Pid() const { return pid_; }
  // Polls `condition` every 50 ms until it holds, the program has ended, or
  // `timeout` passed. True when the condition held.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::duration<double> timeout);
  // Waits for the end; false (and the program killed) on timeout.
  bool WaitForExit(std::chrono::duration<double> timeout);
  bool Running();
  int ExitCode() const { return exitCode_; }  // -1 until ended normally
  double SecondsRun() const;
  // Seconds from `from` until the end (or until now, while running).
  double SecondsFrom(std::chrono::steady_clock::time_point from) const;
  // Everything the program wrote to stdout and stderr.
  std::string Output() const;

 private:
  int pid_ = -1;
  int exitCode_ = -1;
  bool ended_ = false;
  std::string outputPath_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point end_;
};

}  // namespace programs
