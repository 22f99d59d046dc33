/*
 * Composes ffmpeg command lines and feeds a running ffmpeg through a pipe. Both command builders
 * share the codec choice and the padding to even sides. Start makes the pipe and spawns the child,
 * Write pushes bytes into it, and Finish closes the pipe and reaps the child; the process id and
 * the pipe's write end, both -1 while nothing runs, carry the state between them. The destructor
 * runs Finish for a caller that did not.
 */
#include "tools/showcapture/FfmpegPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace showcapture {
namespace {

// H.264 in 4:2:0 plays nearly everywhere but needs even sides.
const char* kPadToEven = "pad=ceil(iw/2)*2:ceil(ih/2)*2";

// Only the text is folded to lower case, so the suffix must be given in lower case: "CLIP.MP4"
// ends with ".mp4".
bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[text.size() - n + i];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != suffix[i]) return false;
  }
  return true;
}

// Containers that take H.264 and AAC get them at a quality that keeps the
// thin floor streaks; others get ffmpeg's own choice for the container.
void AddCodecs(std::vector<std::string>& args, const std::string& output, bool withAudio) {
  if (EndsWith(output, ".mp4") || EndsWith(output, ".m4v") || EndsWith(output, ".mov") ||
      EndsWith(output, ".mkv")) {
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18"});
    if (withAudio) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
  }
  args.insert(args.end(), {"-pix_fmt", "yuv420p"});
}

}  // namespace

std::vector<std::string> FfmpegArguments(const VideoStream& stream) {
  const bool withAudio = !stream.audioPath.empty();
  // Raw video has no header, so pixel format, size and rate are stated here, before the -i they
  // apply to.
  std::vector<std::string> args = {"-hide_banner", "-loglevel", "error", "-y",
                                   "-f", "rawvideo", "-pixel_format", "rgba",
                                   "-video_size", std::to_string(stream.width) + "x" + std::to_string(stream.height),
                                   "-framerate", std::to_string(stream.fps), "-i", "pipe:0"};
  if (withAudio) args.insert(args.end(), {"-i", stream.audioPath, "-map", "0:v", "-map", "1:a"});
  args.insert(args.end(), {"-vf", kPadToEven});
  AddCodecs(args, stream.output, withAudio);
  if (withAudio) args.push_back("-shortest");
  // A name starting with '-' would be read as an option.
  args.push_back(!stream.output.empty() && stream.output[0] == '-' ? "./" + stream.output : stream.output);
  return args;
}

std::string ShellQuote(const std::string& text) {
  // Nothing can be escaped inside single quotes, so each quote closes the word, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

std::string MuxCommand(const std::string& framePattern, const std::string& audioPath, int fps,
                       const std::string& output) {
  std::vector<std::string> args = {"-framerate", std::to_string(fps), "-i", framePattern, "-i", audioPath,
                                   "-vf", kPadToEven};
  AddCodecs(args, output, true);
  args.push_back("-shortest");
  args.push_back(!output.empty() && output[0] == '-' ? "./" + output : output);
  std::string command = "ffmpeg";
  for (const std::string& a : args) {
    const bool plain = a.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.:/=") ==
                       std::string::npos;
    command += " " + (plain ? a : ShellQuote(a));
  }
  return command;
}

bool ProgramExists(const std::string& program) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The bound is inclusive so that a trailing colon still yields its empty last entry, which means
  // the current folder. With a::b the folders tried are a, then the current one, then b.
  while (start <= folders.size()) {
    size_t colon = folders.find(':', start);
    if (colon == std::string::npos) colon = folders.size();
    const std::string folder = colon == start ? "." : folders.substr(start, colon - start);
    if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    start = colon + 1;
  }
  return false;
}

FfmpegPipe::~FfmpegPipe() {
  std::string ignored;
  Finish(ignored);
}

FfmpegPipe::StartResult FfmpegPipe::Start(const std::string& program, const std::vector<std::string>& arguments,
                                          std::string& error) {
  // A reader that goes away must show up as a failed write, not end us.
  signal(SIGPIPE, SIG_IGN);

  int ends[2];
  // Close-on-exec keeps the child from inheriting the write end; holding it, ffmpeg would never
  // see its input end. The copy dup2 makes on descriptor 0 does not carry the flag.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return StartResult::Failed;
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
  // An ignored signal stays ignored across exec, so SIGPIPE, ignored above, goes back to its
  // default for the child, and no signal starts out blocked.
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

  const int result = posix_spawnp(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Our copy of the read end has to go: while it is open, a write after ffmpeg's death would not
  // fail with EPIPE but block once the pipe is full.
  close(ends[0]);
  // posix_spawnp returns the error number itself, and the pid is unspecified after a failure, so
  // it is reset before Finish can look at it.
  if (result != 0) {
    close(ends[1]);
    pid_ = -1;
    error = program + ": " + std::strerror(result);
    return result == ENOENT ? StartResult::NotFound : StartResult::Failed;
  }
  input_ = ends[1];
  return StartResult::Started;
}

bool FfmpegPipe::Write(const void* data, size_t size, std::string& error) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    if (input_ < 0) {
      error = "ffmpeg is not running";
      return false;
    }
    // A pipe may take only part of a frame, so the loop goes on from the first byte not yet
    // written.
    const ssize_t n = write(input_, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno == EPIPE ? "ffmpeg stopped reading the frames" : std::string("writing to ffmpeg: ") + std::strerror(errno);
      return false;
    }
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

bool FfmpegPipe::Finish(std::string& error) {
  if (input_ >= 0) {
    // This must come before the wait: ffmpeg reads until its input ends, so waiting with the pipe
    // open would hang both sides.
    close(input_);
    input_ = -1;
  }
  // Nothing was started, or an earlier call has already reaped it; this lets the destructor follow
  // an explicit Finish.
  if (pid_ <= 0) return true;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // The pid is forgotten whatever the result, since the system may reuse it once the child is
  // reaped.
  pid_ = -1;
  if (waited < 0) {
    error = std::string("waiting for ffmpeg: ") + std::strerror(errno);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFEXITED(status)) {
    error = "ffmpeg ended with exit code " + std::to_string(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    error = std::string("ffmpeg was ended by signal ") + strsignal(WTERMSIG(status));
  } else {
    error = "ffmpeg ended abnormally";
  }
  return false;
}

}  // namespace showcapture
