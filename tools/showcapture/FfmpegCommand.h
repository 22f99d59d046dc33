// The command lines of ffmpeg: the one showcapture starts with raw frames on
// its standard input (see platform/os/ChildProcess.h), and the one a person
// runs to mux a folder of PNG frames with their soundtrack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace showcapture {

struct VideoStream {
  uint32_t width = 0;
  uint32_t height = 0;
  int fps = 60;
  std::string audioPath;  // a WAV muxed alongside; empty: video only
  std::string output;     // its extension picks the container
};

// The arguments after the program name: raw RGBA frames from pipe 0, the WAV
// as the second input, H.264 in 4:2:0 (odd sizes padded by one pixel, which
// that format needs) with AAC sound, cut to the shorter stream.
std::vector<std::string> FfmpegArguments(const VideoStream& stream);

// The command a person runs to mux a folder of PNG frames with a WAV, quoted
// for this system's shell.
std::string MuxCommand(const std::string& framePattern, const std::string& audioPath, int fps,
                       const std::string& output);

}  // namespace showcapture
