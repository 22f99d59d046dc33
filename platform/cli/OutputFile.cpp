#include "platform/cli/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/cli/ToolMain.h"
#include "platform/os/Directory.h"
#include "platform/os/Files.h"

namespace platform::cli {
namespace {

// Temporary names the interrupt handler removes. Fixed storage: the handler
// may neither allocate nor lock. A slot is claimed, filled, then marked
// pending, so the handler (on any thread) never reads a half-written name.
constexpr int kSlots = 16;
enum SlotState : int { kFree, kFilling, kPending };
char g_pending[kSlots][PATH_MAX];
std::atomic<int> g_state[kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads these");

int Remember(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_state[i].compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(g_pending[i], path.c_str(), path.size() + 1);
    g_state[i].store(kPending, std::memory_order_release);
    return i;
  }
  return -1;
}

void Forget(int slot) {
  if (slot >= 0) g_state[slot].store(kFree, std::memory_order_release);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of(platform::os::kPathSeparators);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of(platform::os::kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    size -= size_t(done);
  }
  return true;
}

constexpr const char* kUnfinished = ".unfinished-";

// Makes "NAME.unfinished-<pid>-<n><suffix>" beside `target`: a name a user
// sees beside the output and recognises, should a kill leave it. It holds
// our process id, so no other live process can own it: it is handed to the
// interrupt handler before the file exists, because a signal is most often
// delivered just as the open() that makes it returns. The descriptor, or -1
// with errno set.
std::string TemporaryName(const std::string& target, const char* suffix) {
  static std::atomic<uint64_t> serial{0};
  char tail[64];
  std::snprintf(tail, sizeof tail, "%lu-%llu%s", platform::os::ProcessId(), (unsigned long long)serial.fetch_add(1),
                suffix);
  return FolderOf(target) + "/" + NameOf(target) + kUnfinished + tail;
}

int CreateTemporary(const std::string& target, const char* suffix, std::string& path, int& slot) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = TemporaryName(target, suffix);
    slot = Remember(path);
    const int fd = platform::os::OpenForWriting(path, platform::os::OpenMode::kCreateNew);
    if (fd >= 0) return fd;
    const int openError = errno;
    Forget(slot);
    slot = -1;
    errno = openError;
    // A file of that name is the leftover of a killed process that had our id.
    if (errno != EEXIST) break;
  }
  return -1;
}

// The process id in a temporary name of `target`'s, "NAME.unfinished-<pid>-<n>...";
// 0 when `name` is none.
unsigned long TemporaryOwner(const std::string& name, const std::string& target) {
  const std::string start = NameOf(target) + kUnfinished;
  if (name.compare(0, start.size(), start) != 0) return 0;
  const size_t digits = name.find_first_not_of("0123456789", start.size());
  if (digits == start.size() || digits == std::string::npos || name[digits] != '-' || digits - start.size() > 10 ||
      !std::isdigit(static_cast<unsigned char>(name[digits + 1])))
    return 0;
  return std::stoul(name.substr(start.size(), digits - start.size()));
}

std::atomic<void (*)()> g_alsoOnInterrupt{nullptr};

}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
  Forget(slot_);
  slot_ = -1;
}

std::string OutputFile::Describe() const { return standardOutput_ ? "standard output" : target_; }

bool OutputFile::Open(const std::string& path, std::string& error) {
  Discard();
  temporary_.clear();
  committed_ = false;
  standardOutput_ = path == "-";
  target_ = path;
  if (standardOutput_) return true;
  if (path.empty()) {
    error = "an output needs a file name";
    return false;
  }
  auto fail = [&](const std::string& why) {
    error = "cannot write " + path + ": " + why;
    return false;
  };
  // A symbolic link is followed, so the file it points at is replaced and the
  // link stays a link.
  const std::string target = platform::os::ResolveSymbolicLink(path);
  struct stat info;
  mode_t mode = 0666;
  if (stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return fail("it is a folder");
    if (!S_ISREG(info.st_mode)) {
      // A device or a pipe (/dev/null, a FIFO) cannot be replaced by a
      // rename; it is written as it is.
      fd_ = platform::os::OpenForWriting(target, platform::os::OpenMode::kExisting);
      if (fd_ < 0) return fail(std::strerror(errno));
      return true;
    }
    mode = info.st_mode & 07777;
    if (access(target.c_str(), W_OK) != 0) return fail(std::strerror(errno));
  }
  RemoveLeftovers(target);
  const std::string folder = FolderOf(target);
  std::string candidate;
  fd_ = CreateTemporary(target, ".tmp", candidate, slot_);
  if (fd_ >= 0) {
    temporary_ = candidate;
    // Without this the umask-filtered default would replace the mode an
    // existing target had.
    if (mode != 0666) platform::os::SetFileMode(fd_, mode);
    resolvedTarget_ = target;
    return true;
  }
  const int openError = errno;
  struct stat folderInfo;
  if (openError == ENOENT && stat(folder.c_str(), &folderInfo) != 0)
    return fail("the folder " + folder + " does not exist");
  return fail(std::strerror(openError));
}

bool OutputFile::Write(const void* data, size_t size, std::string& error) {
  if (standardOutput_) {
    if (std::fwrite(data, 1, size, stdout) == size) return true;
    error = std::string("cannot write standard output: ") + std::strerror(errno);
    return false;
  }
  if (fd_ >= 0 && WriteAll(fd_, static_cast<const uint8_t*>(data), size)) return true;
  error = "cannot write " + target_ + ": " + (fd_ < 0 ? "it is not open" : std::strerror(errno));
  return false;
}

bool OutputFile::Commit(std::string& error) {
  if (standardOutput_) return FinishStandardOutput(error);
  if (fd_ < 0) {
    error = "cannot write " + target_ + ": it is not open";
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    error = "cannot write " + target_ + ": " + std::strerror(errno);
    return false;
  }
  if (temporary_.empty()) return true;  // a device, written in place
  if (!platform::os::RenameOver(temporary_, resolvedTarget_)) {
    error = "cannot write " + target_ + ": " + std::strerror(errno);
    return false;
  }
  committed_ = true;
  Forget(slot_);
  slot_ = -1;
  return true;
}

bool WriteOutput(const std::string& path, std::string_view bytes, std::string& error) {
  OutputFile out;
  return out.Open(path, error) && out.Write(bytes, error) && out.Commit(error);
}

bool WriteOutputs(const std::vector<PlannedOutput>& outputs, std::string& error) {
  std::vector<std::unique_ptr<OutputFile>> files;
  for (const PlannedOutput& planned : outputs) {
    files.push_back(std::make_unique<OutputFile>());
    if (!planned.path.empty() && !files.back()->Open(planned.path, error)) return false;
  }
  for (size_t i = 0; i < outputs.size(); ++i)
    if (!outputs[i].path.empty() && !files[i]->Write(outputs[i].bytes, error)) return false;
  for (bool standardOutput : {true, false})
    for (size_t i = 0; i < outputs.size(); ++i)
      if (!outputs[i].path.empty() && files[i]->IsStandardOutput() == standardOutput && !files[i]->Commit(error))
        return false;
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a == "-" || b == "-") return a == b;
  std::error_code failed;
  if (std::filesystem::equivalent(a, b, failed)) return true;
  if (!failed) return false;  // two files that both exist
  // One is not made yet: it is the other only if its path, made absolute
  // first ("sub/../x" whose "sub" is missing), comes to the same place.
  auto place = [](const std::string& path) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    return std::filesystem::weakly_canonical(absolute, ignored).lexically_normal();
  };
  return place(a) == place(b);
}

bool OutputsApart(const std::vector<std::string>& paths, std::string& message, const std::vector<std::string>& inputs) {
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i].empty()) continue;
    for (size_t j = 0; j < i; ++j) {
      if (paths[j].empty() || !SameFile(paths[i], paths[j])) continue;
      message = paths[i] == "-" ? "only one output can be standard output"
                                : paths[i] + " is named for two outputs" +
                                      (paths[i] == paths[j] ? "" : " (as " + paths[j] + " too)");
      return false;
    }
    for (const std::string& input : inputs) {
      // Standard input and standard output are two streams.
      if (input.empty() || input == "-" || paths[i] == "-" || !SameFile(input, paths[i])) continue;
      message = paths[i] + " is both an input and an output: writing it would replace what is read";
      return false;
    }
  }
  return true;
}

std::vector<std::string> FindLeftovers(const std::string& target) {
  std::vector<std::string> found;
  const size_t slash = target.find_last_of(platform::os::kPathSeparators);
  const std::string prefix = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::error_code failure;
  for (std::filesystem::directory_iterator it(FolderOf(target), failure), end; !failure && it != end;
       it.increment(failure)) {
    const std::string name = it->path().filename().string();
    const unsigned long owner = TemporaryOwner(name, target);
    if (owner != 0 && owner != platform::os::ProcessId() && !platform::os::ProcessRuns(owner))
      found.push_back(prefix + name);
  }
  return found;
}

void RemoveLeftovers(const std::string& target) {
  for (const std::string& leftover : FindLeftovers(target)) {
    if (platform::os::IsFolder(leftover)) continue;
    if (::unlink(leftover.c_str()) == 0) Note("removed " + leftover + ", which a run that was killed left unfinished");
  }
}

void AlsoOnInterrupt(void (*cleanup)()) { g_alsoOnInterrupt.store(cleanup); }

std::string MakeScratchFile(const std::string& beside, const char* suffix, std::string& error) {
  std::string path;
  int slot = -1;
  const int fd = CreateTemporary(beside, suffix, path, slot);
  if (fd < 0) {
    error = "cannot make a temporary file beside " + beside + ": " + std::strerror(errno);
    return {};
  }
  ::close(fd);
  return path;
}

std::string MakeScratchFolder(const std::string& beside, std::string& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = TemporaryName(beside, "");
    if (platform::os::MakeDirectory(path) == 0) return path;
    if (errno != EEXIST) break;
  }
  error = "cannot make a temporary folder beside " + beside + ": " + std::strerror(errno);
  return {};
}

std::string UnusedTemporaryName(const std::string& beside) {
  std::string path;
  struct stat info;
  do path = TemporaryName(beside, "");
  while (stat(path.c_str(), &info) == 0);
  return path;
}

void RemoveScratchFile(const std::string& path) {
  if (path.empty()) return;
  ::unlink(path.c_str());
  for (int i = 0; i < kSlots; ++i)
    if (g_state[i].load() == kPending && path == g_pending[i]) Forget(i);
}

void RemoveUncommittedOutputs() {
  for (int i = 0; i < kSlots; ++i)
    if (g_state[i].load(std::memory_order_acquire) == kPending) ::unlink(g_pending[i]);
  if (void (*cleanup)() = g_alsoOnInterrupt.load()) cleanup();
}

bool FinishStandardOutput(std::string& error) {
  const bool flushed = std::fflush(stdout) == 0;
  const int flushError = errno;
  if (flushed && !std::ferror(stdout)) return true;
  error =
      std::string("cannot write standard output: ") + (flushed ? "an earlier write failed" : std::strerror(flushError));
  return false;
}

}  // namespace platform::cli
