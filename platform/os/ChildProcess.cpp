#include "platform/os/ChildProcess.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

#include "platform/os/Signals.h"

namespace platform::os {
namespace {

// The children EndChildrenNow ends. Fixed storage: a signal handler may
// neither allocate nor lock.
#ifdef _WIN32
using ChildId = void*;  // the process HANDLE
#else
using ChildId = int;  // the pid
#endif
constexpr int kChildSlots = 4;
std::atomic<ChildId> g_children[kChildSlots];
static_assert(std::atomic<ChildId>::is_always_lock_free, "the signal handler reads these");

void Remember(ChildId child) {
  for (std::atomic<ChildId>& slot : g_children) {
    ChildId none{};
    if (slot.compare_exchange_strong(none, child)) return;
  }
}

void Forget(ChildId child) {
  for (std::atomic<ChildId>& slot : g_children) {
    ChildId expected = child;
    slot.compare_exchange_strong(expected, ChildId{});
  }
}

}  // namespace

std::string WindowsCommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += word;
      continue;
    }
    // Backslashes are literal except before a quote, where each pair makes
    // one and an odd one escapes the quote.
    line += '"';
    size_t backslashes = 0;
    for (char c : word) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
  }
  return line;
}

PipedChild::~PipedChild() {
  std::string ignored;
  Finish(ignored);
}

#ifdef _WIN32

namespace {

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool HasExtension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  return dot != std::string::npos && dot > path.find_last_of("/\\:") + 1;
}

// A standard handle the child can inherit; null when we have none.
HANDLE InheritableCopy(DWORD which) {
  HANDLE own = GetStdHandle(which), copy = nullptr;
  if (own == nullptr || own == INVALID_HANDLE_VALUE) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

std::string SystemMessage(DWORD code) {
  char text[256];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 sizeof text, nullptr);
  std::string message(text, n);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace

bool ProgramExists(const std::string& program) {
  if (program.empty()) return false;
  if (program.find_first_of("/\\:") != std::string::npos)
    return IsFile(program) || (!HasExtension(program) && IsFile(program + ".exe"));
  char found[MAX_PATH];
  return SearchPathA(nullptr, program.c_str(), ".exe", MAX_PATH, found, nullptr) > 0;
}

std::string WhyNoProgram(const std::string& program) {
  const DWORD attributes = GetFileAttributesA(program.c_str());
  const bool named = program.find_first_of("/\\:") != std::string::npos;
  if (named && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return "it is a folder";
  return "it was not found";
}

std::string QuoteForCommandLine(const std::string& word) { return WindowsCommandLine({word}); }

PipedChild::StartResult PipedChild::Start(const std::string& program, const std::vector<std::string>& arguments,
                                          std::string& error) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 1 << 20)) {
    error = "cannot make a pipe: " + SystemMessage(GetLastError());
    return StartResult::kFailed;
  }
  // Our end stays ours: a child holding it would never see its input end.
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = readEnd;
  startup.hStdOutput = InheritableCopy(STD_OUTPUT_HANDLE);
  startup.hStdError = InheritableCopy(STD_ERROR_HANDLE);

  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::string line = WindowsCommandLine(words);
  PROCESS_INFORMATION started{};
  // A console of its own (without a window) and a process group of its own:
  // neither our Ctrl-C nor the closing of our console reaches it.
  const BOOL made = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE,
                                   CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started);
  const DWORD why = GetLastError();
  CloseHandle(readEnd);
  if (startup.hStdOutput) CloseHandle(startup.hStdOutput);
  if (startup.hStdError) CloseHandle(startup.hStdError);
  if (!made) {
    CloseHandle(writeEnd);
    error = program + ": " + SystemMessage(why);
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? StartResult::kNotFound : StartResult::kFailed;
  }
  CloseHandle(started.hThread);
  process_ = started.hProcess;
  input_ = writeEnd;
  Remember(process_);
  return StartResult::kStarted;
}

PipedChild::WriteResult PipedChild::Write(const void* data, size_t size, std::string& error) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (!input_) return WriteResult::kReaderGone;
    DWORD written = 0;
    const DWORD chunk = DWORD(size < (1u << 30) ? size : (1u << 30));
    if (!WriteFile(input_, bytes, chunk, &written, nullptr)) {
      const DWORD why = GetLastError();
      if (why == ERROR_BROKEN_PIPE || why == ERROR_NO_DATA) return WriteResult::kReaderGone;
      error = SystemMessage(why);
      return WriteResult::kFailed;
    }
    bytes += written;
    size -= written;
  }
  return WriteResult::kWritten;
}

bool PipedChild::Finish(std::string& how) {
  if (input_) CloseHandle(input_);
  input_ = nullptr;
  if (!process_) return true;
  WaitForSingleObject(process_, INFINITE);
  DWORD code = 0;
  const bool known = GetExitCodeProcess(process_, &code);
  Forget(process_);
  CloseHandle(process_);
  process_ = nullptr;
  if (known && code == 0) return true;
  if (!known) {
    how = "ended, but its exit code is unknown: " + SystemMessage(GetLastError());
  } else if (code >= 0xC0000000u) {
    // An exception's status, as Windows reports a crash.
    char text[32];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    how = std::string("ended with exception ") + text;
  } else {
    how = "ended with exit code " + std::to_string(code);
  }
  return false;
}

void EndChildrenNow() {
  for (std::atomic<ChildId>& slot : g_children) {
    const ChildId child = slot.load();
    if (!child) continue;
    TerminateProcess(child, 1);
    // Its files are closed once it has ended.
    WaitForSingleObject(child, 5000);
  }
}

#else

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
  Remember(pid_);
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
  Forget(pid_);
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

void EndChildrenNow() {
  for (std::atomic<ChildId>& slot : g_children) {
    const ChildId child = slot.load();
    if (child <= 0) continue;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
}

#endif

}  // namespace platform::os
