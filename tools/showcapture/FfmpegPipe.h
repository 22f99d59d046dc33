// ffmpeg as a child process fed raw frames on its standard input. It is
// started from an argument vector, never through a shell, so file names with
// spaces or quotes reach it as they are; and in a process group of its own,
// so a Ctrl-C at the terminal reaches only us and we end the stream properly.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace showcapture {

struct VideoStream {
  uint32_t width = 0;
  uint32_t height = 0;
  int fps = 60;
  std::string audioPath;   // a WAV muxed alongside; empty: video only
  std::string output;
};

// The arguments after the program name: raw RGBA frames from pipe 0, the WAV
// as the second input, H.264 in 4:2:0 (odd sizes padded by one pixel, which
// that format needs) with AAC sound, cut to the shorter stream.
std::vector<std::string> FfmpegArguments(const VideoStream& stream);

// The command a person runs to mux a folder of PNG frames with a WAV, quoted
// for a POSIX shell.
std::string MuxCommand(const std::string& framePattern, const std::string& audioPath, int fps,
                       const std::string& output);
// `text` as one word of a POSIX shell command.
std::string ShellQuote(const std::string& text);

// Whether `program` can be run: an executable file when it has a slash,
// otherwise one of that name on PATH.
bool ProgramExists(const std::string& program);

class FfmpegPipe {
 public:
  FfmpegPipe() = default;
  ~FfmpegPipe();
  FfmpegPipe(const FfmpegPipe&) = delete;
  FfmpegPipe& operator=(const FfmpegPipe&) = delete;

  enum class StartResult { Started, NotFound, Failed };
  // `program` is looked up on PATH when it has no slash.
  StartResult Start(const std::string& program, const std::vector<std::string>& arguments, std::string& error);

  // Writes all of `size` bytes; false when ffmpeg stopped reading.
  bool Write(const void* data, size_t size, std::string& error);

  // Closes ffmpeg's input, which ends its stream, and waits for it. True when
  // it exited with 0; otherwise `error` says how it ended.
  bool Finish(std::string& error);

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

}  // namespace showcapture
