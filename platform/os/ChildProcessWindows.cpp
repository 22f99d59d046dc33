// Programs started beside this one on Windows: CreateProcess with a pipe
// on the child's standard input.
#include "platform/os/ChildProcess.h"

#include <cstdio>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/os/ChildSlots.h"

namespace platform::os {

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
  RememberChild(reinterpret_cast<ChildId>(process_));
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
  ForgetChild(reinterpret_cast<ChildId>(process_));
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

void EndChildAtOnce(ChildId child) {
  const HANDLE process = reinterpret_cast<HANDLE>(child);
  TerminateProcess(process, 1);
  // Its files are closed once it has ended.
  WaitForSingleObject(process, 5000);
}

}  // namespace platform::os
