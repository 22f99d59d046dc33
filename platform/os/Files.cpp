/*
 * Asks the system about files, descriptors and processes through two parallel sets of functions,
 * Win32 with its C runtime or POSIX, one of which is compiled in. No state is kept between calls,
 * so an answer about a path or a process can be outdated by the time the caller uses it. Where
 * Windows has no counterpart, the function does nothing or hands its input back, so callers need
 * no platform checks of their own.
 */
#include "platform/os/Files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace platform::os {

#ifdef _WIN32
int OpenForWriting(const std::string& path, OpenMode mode) {
  // O_EXCL makes an existing file fail with EEXIST; without O_CREAT a missing one fails with
  // ENOENT. Neither mode truncates, so old bytes stay until overwritten.
  const int create = mode == OpenMode::kCreateNew ? O_CREAT | O_EXCL : 0;
  return ::_open(path.c_str(), O_WRONLY | O_BINARY | O_NOINHERIT | create, _S_IREAD | _S_IWRITE);
}

// Links on Windows need rights few users have; the path is used as given.
std::string ResolveSymbolicLink(const std::string& path) { return path; }

void SetFileMode(int, unsigned) {}

bool RenameOver(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  // MoveFileExA reports only through GetLastError, so errno is filled in here; everything but a
  // denied access becomes EIO.
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

// Folders carry no execute right on Windows; asking for one is an error there.
bool CanMakeFilesIn(const std::string& folder) { return ::_access(folder.c_str(), 2) == 0; }

bool IsOpenDescriptor(int fd) { return ::_get_osfhandle(fd) != -1; }

bool IsTerminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

unsigned long ProcessId() { return static_cast<unsigned long>(_getpid()); }

bool ProcessRuns(unsigned long id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such id
  // An ended process can still be opened while someone holds a handle to it. Its handle is then
  // signalled, so only a wait that times out means it runs.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}
#else
int OpenForWriting(const std::string& path, OpenMode mode) {
  const int create = mode == OpenMode::kCreateNew ? O_CREAT | O_EXCL : 0;
  return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | create, 0666);
}

std::string ResolveSymbolicLink(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  // A link to a file not made yet: the file it names is made, the link kept.
  const ssize_t length = readlink(path.c_str(), resolved, sizeof resolved - 1);
  if (length <= 0) return path;
  const std::string target(resolved, size_t(length));
  if (target[0] == '/') return target;
  // A relative target counts from the link's own folder: out/latest naming run1 gives out/run1.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
}

void SetFileMode(int fd, unsigned mode) { fchmod(fd, static_cast<mode_t>(mode)); }

bool RenameOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void UseBinaryStandardStreams() {}

bool CanMakeFilesIn(const std::string& folder) { return access(folder.c_str(), W_OK | X_OK) == 0; }

bool IsOpenDescriptor(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

bool ProcessRuns(unsigned long id) {
  // To kill, 0 means the caller's own process group and a negative number another group, which a
  // larger id could become in the cast. Neither asks about one process, so the answer is the
  // cautious true.
  if (id == 0 || id > static_cast<unsigned long>(INT_MAX)) return true;
  // Signal 0 only checks. EPERM means the process exists but belongs to someone else, so ESRCH
  // alone counts as gone.
  return kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}
#endif

}  // namespace platform::os
