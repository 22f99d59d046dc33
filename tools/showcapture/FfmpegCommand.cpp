#include "tools/showcapture/FfmpegCommand.h"

#include <cstring>

#include "platform/os/ChildProcess.h"

namespace showcapture {
namespace {

// H.264 in 4:2:0 plays nearly everywhere but needs even sides.
const char* kPadToEven = "pad=ceil(iw/2)*2:ceil(ih/2)*2";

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
  if (EndsWith(output, ".mp4") || EndsWith(output, ".m4v") || EndsWith(output, ".mov") || EndsWith(output, ".mkv")) {
    args.insert(args.end(), {"-c:v", "libx264", "-preset", "medium", "-crf", "18"});
    if (withAudio) args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
  }
  args.insert(args.end(), {"-pix_fmt", "yuv420p"});
}

// A name starting with '-' would be read as an option.
std::string OutputArgument(const std::string& output) {
  if (output.empty() || output[0] != '-') return output;
  std::string relative = "./";
  return relative.append(output);
}

}  // namespace

std::vector<std::string> FfmpegArguments(const VideoStream& stream) {
  const bool withAudio = !stream.audioPath.empty();
  std::vector<std::string> args = {"-hide_banner",
                                   "-loglevel",
                                   "error",
                                   "-y",
                                   "-f",
                                   "rawvideo",
                                   "-pixel_format",
                                   "rgba",
                                   "-video_size",
                                   std::to_string(stream.width) + "x" + std::to_string(stream.height),
                                   "-framerate",
                                   std::to_string(stream.fps),
                                   "-i",
                                   "pipe:0"};
  if (withAudio) args.insert(args.end(), {"-i", stream.audioPath, "-map", "0:v", "-map", "1:a"});
  args.insert(args.end(), {"-vf", kPadToEven});
  AddCodecs(args, stream.output, withAudio);
  if (withAudio) args.push_back("-shortest");
  args.push_back(OutputArgument(stream.output));
  return args;
}

std::string MuxCommand(const std::string& framePattern, const std::string& audioPath, int fps,
                       const std::string& output) {
  std::vector<std::string> args = {"-framerate", std::to_string(fps), "-i",  framePattern,
                                   "-i",         audioPath,           "-vf", kPadToEven};
  AddCodecs(args, output, true);
  args.push_back("-shortest");
  args.push_back(OutputArgument(output));
  std::string command = "ffmpeg";
  for (const std::string& a : args) command += " " + platform::os::QuoteForCommandLine(a);
  return command;
}

}  // namespace showcapture
