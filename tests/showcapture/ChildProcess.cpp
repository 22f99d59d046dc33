/*
 * Starts a program with its output on a pipe and gathers what it prints until it ends or time runs
 * out. The constructor leaves the pipe's read end in reader_, and ReadSome moves data from there
 * into output_ for both waiting methods. exitCode_ below zero means the child has not been reaped,
 * which is what permits signalling its pid.
 */
#include "tests/showcapture/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace capturetest {

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // Names are compared up to and including the '=', so an override of PATH= does not remove
    // PATHEXT=.
    bool replaced = false;
    for (const std::string& o : environment)
      replaced = replaced || entry.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), environment.begin(), environment.end());
  // These arrays point into the strings of env and argCopy, so neither vector may change before
  // the spawn.
  std::vector<char*> envp, argv;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = args;
  for (std::string& a : argCopy) argv.push_back(a.data());
  argv.push_back(nullptr);

  int ends[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copies made by dup2 stay
  // open there.
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, reading would never reach the end of the output.
  close(ends[1]);
  reader_ = ends[0];
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && exitCode_ < 0) {
    kill(pid_, SIGKILL);
    Wait(std::chrono::seconds(5));
  }
  if (reader_ >= 0) close(reader_);
}

bool ChildProcess::ReadSome(std::chrono::steady_clock::time_point deadline) {
  if (reader_ < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd p{reader_, POLLIN, 0};
  // Waits 200 ms at most per call. A quiet spell returns true, so the caller loops and the
  // deadline is checked again.
  const int ready = poll(&p, 1, int(std::min<long long>(left.count(), 200)));
  if (ready < 0 && errno != EINTR) return false;
  if (ready <= 0) return true;
  char buffer[4096];
  const ssize_t n = read(reader_, buffer, sizeof buffer);
  if (n <= 0) {
    close(reader_);
    reader_ = -1;
    return false;
  }
  output_.append(buffer, size_t(n));
  return true;
}

bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::duration<double> timeout) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
  while (output_.find(text) == std::string::npos) {
    if (!ReadSome(deadline)) return output_.find(text) != std::string::npos;
  }
  return true;
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0 && exitCode_ < 0) kill(pid_, signal);
}

int ChildProcess::Wait(std::chrono::duration<double> timeout) {
  if (pid_ <= 0) return -1;
  if (exitCode_ >= 0) return exitCode_;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
  // The output is drained first, because a child blocked on a full pipe would never exit.
  while (ReadSome(deadline)) {
  }
  int status = 0;
  while (true) {
    // A child may close its output and keep running, so this polls every 20 ms to be able to
    // enforce the deadline.
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      // Any value from zero up marks the child as reaped, so its pid is not signalled again.
      exitCode_ = 1000;
      return -1;
    }
    usleep(20000);
  }
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return exitCode_;
}

int RunProgram(const std::vector<std::string>& args, std::string* output, const std::vector<std::string>& environment) {
  ChildProcess child(args, environment);
  const int code = child.Wait();
  if (output) *output = child.Output();
  return code;
}

}  // namespace capturetest
