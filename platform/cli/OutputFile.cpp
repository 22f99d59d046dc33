#include "platform/cli/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/os/Files.h"

namespace cli {
namespace {

// Temporary names the interrupt handler removes. Fixed storage: the handler
// may neither allocate nor lock.
constexpr int kSlots = 16;
char g_pending[kSlots][PATH_MAX];
volatile std::sig_atomic_t g_used[kSlots];

int Remember(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i]) continue;
    std::memcpy(g_pending[i], path.c_str(), path.size() + 1);
    g_used[i] = 1;
    return i;
  }
  return -1;
}

void Forget(int slot) {
  if (slot >= 0) g_used[slot] = 0;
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
  const std::string folder = FolderOf(target);
  const auto seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ uint64_t(platform::os::ProcessId()) << 32;
  for (uint64_t attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%06llx.tmp", (unsigned long long)((seed + attempt * 7919) & 0xFFFFFF));
    const std::string candidate = folder + "/." + NameOf(target) + suffix;
    fd_ = platform::os::OpenForWriting(candidate, platform::os::OpenMode::kCreateNew);
    if (fd_ >= 0) {
      temporary_ = candidate;
      slot_ = Remember(candidate);
      // Without this the umask-filtered default would replace the mode an
      // existing target had.
      if (mode != 0666) platform::os::SetFileMode(fd_, mode);
      resolvedTarget_ = target;
      return true;
    }
    if (errno != EEXIST) break;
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
  for (size_t i = 0; i < outputs.size(); ++i)
    if (!outputs[i].path.empty() && !files[i]->Commit(error)) return false;
  return true;
}

bool MoreThanOneStandardOutput(const std::vector<std::string>& paths) {
  int count = 0;
  for (const std::string& path : paths) count += path == "-";
  return count > 1;
}

void RemoveUncommittedOutputs() {
  for (int i = 0; i < kSlots; ++i)
    if (g_used[i]) ::unlink(g_pending[i]);
}

bool FinishStandardOutput(std::string& error) {
  const bool flushed = std::fflush(stdout) == 0;
  const int flushError = errno;
  if (flushed && !std::ferror(stdout)) return true;
  error = std::string("cannot write standard output: ") +
          (flushed ? "an earlier write failed" : std::strerror(flushError));
  return false;
}

}  // namespace cli
