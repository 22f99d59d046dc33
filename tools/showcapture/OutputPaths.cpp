#include "tools/showcapture/OutputPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/cli/OutputFile.h"
#include "platform/os/Files.h"

namespace showcapture {
namespace {

size_t NameStart(const std::string& path) {
  const size_t slash = path.find_last_of(platform::os::kPathSeparators);
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string FolderOf(const std::string& path) {
  const size_t start = NameStart(path);
  if (start == 0) return ".";
  return start == 1 ? path.substr(0, 1) : path.substr(0, start - 1);
}

// The extension of the file `path` names, with its dot; empty when none. A
// leading dot starts a hidden name, not an extension.
std::string ExtensionOf(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  return dot != std::string::npos && dot > NameStart(path) ? path.substr(dot) : "";
}

constexpr const char* kFramePrefix = "frame-";
constexpr const char* kFrameSuffix = ".png";

bool IsFrameFileName(const std::string& name) {
  const size_t prefix = std::strlen(kFramePrefix), suffix = std::strlen(kFrameSuffix);
  if (name.size() < prefix + 6 + suffix || name.compare(0, prefix, kFramePrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kFrameSuffix) != 0)
    return false;
  return name.find_first_not_of("0123456789", prefix) == name.size() - suffix;
}

}  // namespace

const char* const kFramePattern = "frame-%06d.png";

std::string FrameFileName(uint32_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, kFramePattern, int(frame));
  return name;
}

bool CheckWritable(const std::string& path, std::string& error) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = "cannot write " + path + ": it is a folder";
      return false;
    }
    if (access(path.c_str(), W_OK) != 0) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::string folder = FolderOf(path);
  if (!platform::os::IsFolder(folder)) {
    error = "cannot write " + path + ": the folder " + folder + " does not exist";
    return false;
  }
  if (!platform::os::CanMakeFilesIn(folder)) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string FallbackFolder(const std::string& output) {
  const std::string extension = ExtensionOf(output);
  return output.substr(0, output.size() - extension.size()) + "-frames";
}

long RemoveOldFrames(const std::string& folder, std::string& error) {
  std::error_code failure;
  long removed = 0;
  for (std::filesystem::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
    if (!IsFrameFileName(it->path().filename().string())) continue;
    if (!std::filesystem::remove(it->path(), failure)) break;
    ++removed;
  }
  if (!failure) return removed;
  error = "cannot remove the old frames in " + folder + ": " + failure.message();
  return -1;
}

std::string MakeTemporaryAudioFile(const std::string& output, std::string& error) {
  return platform::cli::MakeScratchFile(output, ".wav", error);
}

std::string MakeTemporaryVideoFile(const std::string& output, std::string& error) {
  // Beside the file a link names, which the video is renamed over.
  return platform::cli::MakeScratchFile(platform::os::ResolveSymbolicLink(output), ExtensionOf(output).c_str(), error);
}

}  // namespace showcapture
