/*
 * Forks a child with a merged environment and its output sent to a file, then follows it by
 * polling waitpid without blocking. The waits are built on Running(), which notes the end and the
 * exit code. Once the child is reaped, ended_ keeps later calls from waiting on or killing a pid
 * the system may have given to another process.
 */
#include "tests/programs/ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace programs {

ProgramRun::ProgramRun(const std::string& path, const std::map<std::string, const char*>& environment,
                       const std::string& outputPath, const std::vector<std::string>& arguments)
    : outputPath_(outputPath), start_(std::chrono::steady_clock::now()) {
  std::map<std::string, std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : environment) {
    if (value)
      merged[name] = value;
    else
      merged.erase(name);
  }
  std::vector<std::string> entries;
  for (const auto& [name, value] : merged) entries.push_back(name + "=" + value);
  // These pointers reach into the strings of `entries`, so that vector must be complete first and
  // outlive the execve.
  std::vector<char*> envp;
  for (std::string& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> words{path};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
      close(out);
    }
    execve(path.c_str(), argv.data(), envp.data());
    // Reached only when execve failed. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
}

ProgramRun::~ProgramRun() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool ProgramRun::Running() {
  if (pid_ <= 0 || ended_) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    ended_ = true;
    end_ = std::chrono::steady_clock::now();
    // A child ended by a signal has no exit status and reports -1.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  return true;
}

bool ProgramRun::WaitFor(const std::function<bool()>& condition, std::chrono::duration<double> timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    // Asks once more, since the condition may have come true between the check above and the
    // child's end.
    if (!Running()) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool ProgramRun::WaitForExit(std::chrono::duration<double> timeout) {
  WaitFor([this] { return !Running(); }, timeout);
  // Looks again after the deadline, so a child that ended during the last sleep still counts as
  // ended. A killed one keeps exit code -1.
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    ended_ = true;
    end_ = std::chrono::steady_clock::now();
    return false;
  }
  return true;
}

double ProgramRun::SecondsRun() const { return SecondsFrom(start_); }

double ProgramRun::SecondsFrom(std::chrono::steady_clock::time_point from) const {
  // end_ is when the end was noticed, which can be a poll interval late.
  auto until = ended_ ? end_ : std::chrono::steady_clock::now();
  return std::chrono::duration<double>(until - from).count();
}

std::string ProgramRun::Output() const {
  std::ifstream in(outputPath_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace programs
