// Programs started beside this one on POSIX systems: posix_spawn with a
// pipe on the child's standard input, in a process group of its own.
#include "platform/os/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/ChildSlots.h"
#include "platform/os/Signals.h"

extern char** environ;

namespace platform::os {

bool ProgramExists(const std::string& program) {
  if (program.empty()) return false;
  struct stat info;
  if (program.find('/') != std::string::npos)
    return stat(program.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t colon = folders.find(':', start);
    if (colon == std::string::npos) colon = folders.size();
    const std::string folder = colon == start ? "." : folders.substr(start, colon - start);
    if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    start = colon + 1;
  }
  return false;
}

std::string WhyNoProgram(const std::string& program) {
  struct stat info;
  if (program.find('/') == std::string::npos || stat(program.c_str(), &info) != 0) return "it was not found";
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  return "it is not executable";
}

std::string QuoteForCommandLine(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789-_.:/=") == std::string::npos;
  if (plain) return word;
  std::string out = "'";
  for (char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

PipedChild::StartResult PipedChild::Start(const std::string& program, const std::vector<std::string>& arguments,
                                          std::string& error) {
  // A reader that goes away must show up as a failed write, not end us.
  WritesToClosedPipesFail();

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return StartResult::kFailed;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t started = -1;
  const int result = posix_spawnp(&started, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ends[0]);
  if (result != 0) {
    close(ends[1]);
    error = program + ": " + std::strerror(result);
    return result == ENOENT ? StartResult::kNotFound : StartResult::kFailed;
  }
  pid_ = started;
  input_ = ends[1];
  RememberChild(ChildId(pid_));
  return StartResult::kStarted;
}

PipedChild::WriteResult PipedChild::Write(const void* data, size_t size, std::string& error) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (input_ < 0) return WriteResult::kReaderGone;
    const ssize_t n = write(input_, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) return WriteResult::kReaderGone;
      error = std::strerror(errno);
      return WriteResult::kFailed;
    }
    bytes += n;
    size -= size_t(n);
  }
  return WriteResult::kWritten;
}

bool PipedChild::Finish(std::string& how) {
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (pid_ <= 0) return true;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  ForgetChild(ChildId(pid_));
  pid_ = -1;
  if (waited < 0) {
    how = std::string("could not be waited for: ") + std::strerror(errno);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFEXITED(status)) {
    how = "ended with exit code " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    how = std::string("was ended by signal ") + strsignal(WTERMSIG(status));
  } else {
    how = "ended abnormally";
  }
  return false;
}

void EndChildAtOnce(ChildId child) {
  kill(pid_t(child), SIGKILL);
  waitpid(pid_t(child), nullptr, 0);
}

}  // namespace platform::os
