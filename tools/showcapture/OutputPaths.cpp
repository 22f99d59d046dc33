/*
 * Names what a capture writes and moves finished results into place. The name helpers work on
 * strings alone; the others ask or change the file system. A series of frames is finished in a
 * scratch folder first, then PlaceSeries renames it to its final name, setting an earlier series
 * aside for that moment. IsFrameFileName and the soundtrack's name decide what belongs to a
 * series, so that removal and replacement spare other files in the folder.
 */
#include "tools/showcapture/OutputPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/cli/OutputFile.h"
#include "platform/cli/ToolMain.h"
#include "platform/os/Files.h"

namespace showcapture {
namespace {

size_t NameStart(const std::string& path) {
  const size_t slash = path.find_last_of(platform::os::kPathSeparators);
  return slash == std::string::npos ? 0 : slash + 1;
}

// The folder part without its trailing separator: "a/show.mp4" gives "a". A bare name gives "."
// and "/show.mp4" keeps the "/", since cutting it would leave an empty path.
std::string FolderOf(const std::string& path) {
  const size_t start = NameStart(path);
  if (start == 0) return ".";
  return start == 1 ? path.substr(0, 1) : path.substr(0, start - 1);
}

constexpr const char* kFramePrefix = "frame-";
constexpr const char* kFrameSuffix = ".png";

// Deletion relies on this test, so it takes only the prefix, six digits or more, and the suffix.
// In "frame-000012.png" (16 characters) the first non-digit after the prefix is at 12, which is 16
// - 4. Longer numbers pass too, as %06d widens past 999999.
bool IsFrameFileName(const std::string& name) {
  const size_t prefix = std::strlen(kFramePrefix), suffix = std::strlen(kFrameSuffix);
  if (name.size() < prefix + 6 + suffix || name.compare(0, prefix, kFramePrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kFrameSuffix) != 0)
    return false;
  return name.find_first_not_of("0123456789", prefix) == name.size() - suffix;
}

}  // namespace

const char* const kFramePattern = "frame-%06d.png";
const char* const kSoundtrackName = "soundtrack.wav";

// A leading dot starts a hidden name, not an extension.
std::string ExtensionOf(const std::string& path) {
  // The dot must lie inside the last path component: in "a.b/show" it is at 1, before the name's
  // start at 4, so there is no extension.
  const size_t dot = path.find_last_of('.');
  return dot != std::string::npos && dot > NameStart(path) ? path.substr(dot) : "";
}

std::string PartialName(const std::string& output) {
  const std::string extension = ExtensionOf(output);
  return output.substr(0, output.size() - extension.size()) + ".partial" + extension;
}

std::string FrameFileName(uint32_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, kFramePattern, int(frame));
  return name;
}

bool CheckWritable(const std::string& path, std::string& error) {
  struct stat info;
  // An existing file is only asked about, not opened, so its contents stay untouched if the run
  // ends early.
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

bool RemoveSeries(const std::string& folder) {
  // The error code keeps these calls from throwing. A file that could not be removed does not end
  // the loop, because increment resets the code; the last remove then fails on the folder that is
  // not empty, and that gives the result.
  std::error_code failure;
  for (std::filesystem::directory_iterator it(folder, failure), end; !failure && it != end; it.increment(failure)) {
    const std::string name = it->path().filename().string();
    if (IsFrameFileName(name) || name == kSoundtrackName) std::filesystem::remove(it->path(), failure);
  }
  return std::filesystem::remove(folder, failure);
}

bool PlaceSeries(const std::string& scratch, const std::string& folder, std::string& error) {
  // Reads errno, so it must follow the failed call directly. It returns false so that it can end a
  // condition or a return.
  auto fail = [&](const std::string& what) {
    error = "cannot " + what + ": " + std::strerror(errno);
    return false;
  };
  struct stat info;
  if (stat(folder.c_str(), &info) != 0)
    return platform::os::RenameOver(scratch, folder) || fail("move the frames into " + folder);
  if (!S_ISDIR(info.st_mode)) {
    error = "cannot write " + folder + ": it is no folder";
    return false;
  }
  // Moved aside for the moment the new series takes its place; the name a
  // kill would leave it under says what it is.
  const std::string aside = platform::cli::UnusedTemporaryName(folder);
  if (!platform::os::RenameOver(folder, aside)) return fail("move the earlier series in " + folder + " aside");
  if (!platform::os::RenameOver(scratch, folder)) {
    // Moving the earlier series back may change errno, and the message has to give the reason for
    // the first failure.
    const int why = errno;
    platform::os::RenameOver(aside, folder);
    errno = why;
    return fail("move the frames into " + folder);
  }
  std::error_code failure;
  for (std::filesystem::directory_iterator it(aside, failure), end; !failure && it != end; it.increment(failure)) {
    const std::string name = it->path().filename().string();
    // The new folder holds only frames and the soundtrack, and those names are skipped here, so a
    // file moved back replaces none of them.
    if (!IsFrameFileName(name) && name != kSoundtrackName)
      std::filesystem::rename(it->path(), std::filesystem::path(folder) / name, failure);
  }
  if (!RemoveSeries(aside))
    platform::cli::Note("kept " + aside + ": what the earlier " + folder + " held could not all be moved back");
  // Still a success when something stayed in the folder set aside: the new series is in place, and
  // the note says where the rest is.
  return true;
}

void RemoveLeftoversOf(const std::string& output) {
  platform::cli::RemoveLeftovers(output);
  // Both names are searched because a stopped run places its series under the partial name:
  // "show.mp4" gives "show-frames" and "show.partial-frames".
  for (const std::string& series : {FallbackFolder(output), FallbackFolder(PartialName(output))})
    for (const std::string& leftover : platform::cli::FindLeftovers(series)) {
      if (!platform::os::IsFolder(leftover)) continue;
      if (RemoveSeries(leftover))
        platform::cli::Note("removed " + leftover + ", which a run that was killed left unfinished");
      else
        platform::cli::Note("kept " + leftover + ", which a run that was killed left: it holds other files too");
    }
}

std::string MakeTemporaryAudioFile(const std::string& output, std::string& error) {
  return platform::cli::MakeScratchFile(output, ".wav", error);
}

// A rename works only within one file system, so the temporary file has to lie in the folder of
// the link's target, not in that of the link.
std::string MakeTemporaryVideoFile(const std::string& output, std::string& error) {
  // Beside the file a link names, which the video is renamed over.
  return platform::cli::MakeScratchFile(platform::os::ResolveSymbolicLink(output), ExtensionOf(output).c_str(), error);
}

}  // namespace showcapture
