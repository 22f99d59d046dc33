// An X server of the test's own. Tests running in parallel on one shared
// display see each other's windows: a full-screen mirror of another run
// covers the window a test reads back, and focus changes slip into the events
// a test counts. On a server of its own, what a test's windows show and get
// depends on that test alone.
//
// Kept in this header so every test that includes the program helpers gets
// it without another source to compile.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace xwindows {

namespace private_display_detail {

inline std::string FindOnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// The server lives as long as the test process: the windows of a process
// (SDL's connection in particular) may outlive any one test.
class Server {
 public:
  ~Server() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!log_.empty()) std::filesystem::remove(log_);
  }

  // Starts Xvfb on the first free display number; "" on success, else why not.
  std::string Start(const std::string& xvfb) {
    log_ = (std::filesystem::temp_directory_path() / ("vell_xvfb_" + std::to_string(::getpid()) + ".log")).string();
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return "no pipe for Xvfb";
    const pid_t parent = ::getpid();
    // Made before the fork: the child only calls what is safe there.
    const std::string fd = std::to_string(ready[1]);
    // The shared display's screen, so placement and full-screen behave the
    // same; no reset when the last client goes, as clients come and go.
    const char* argv[] = {xvfb.c_str(),   "-displayfd", fd.c_str(), "-screen",  "0",
                          "1920x1080x24", "-nolisten",  "tcp",      "-noreset", nullptr};
    pid_ = ::fork();
    if (pid_ < 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return "cannot start Xvfb";
    }
    if (pid_ == 0) {
      // A test killed by its timeout takes its server with it.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(1);
      ::fcntl(ready[1], F_SETFD, 0);
      int out = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
      ::execv(xvfb.c_str(), const_cast<char* const*>(argv));
      ::_exit(127);
    }
    ::close(ready[1]);
    // Xvfb writes its display number once it takes connections. A loaded
    // machine may need a while to get there.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      pollfd p{ready[0], POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      char c = 0;
      if (::read(ready[0], &c, 1) != 1 || c == '\n')
        ended = true;
      else
        number.push_back(c);
    }
    ::close(ready[0]);
    if (number.empty()) {
      std::ifstream in(log_);
      std::stringstream text;
      text << in.rdbuf();
      return "Xvfb did not start:\n" + text.str();
    }
    display_ = ":" + number;
    return {};
  }

  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string log_;
  std::string display_;
};

}  // namespace private_display_detail

// Points $DISPLAY at an X server of this process's own, started on first use,
// so the test's own windows, the programs it starts and the helpers in
// XWindows.h all use it. Without Xvfb installed it keeps $DISPLAY as it is.
// True when there is a display to use; false with *error set when Xvfb is
// installed but would not start, false with *error empty when there is no
// display at all.
inline bool UsePrivateDisplay(std::string* error) {
  error->clear();
  static const std::string xvfb = private_display_detail::FindOnPath("Xvfb");
  if (xvfb.empty()) return std::getenv("DISPLAY") != nullptr;
  static private_display_detail::Server server;
  static const std::string failure = server.Start(xvfb);
  if (!failure.empty()) {
    *error = failure;
    return false;
  }
  ::setenv("DISPLAY", server.Display().c_str(), 1);
  return true;
}

}  // namespace xwindows
