// The command lines of ffmpeg: the one showcapture starts with the frames on
// its standard input (see platform/os/ChildProcess.h), the one that tries
// the chosen encoder first, and the one a person runs to mux a folder of
// PNG frames with their soundtrack.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/showcapture/CaptureOptions.h"
#include "tools/showcapture/FrameStream.h"

namespace showcapture {

struct VideoStream {
  FrameStreamFormat frames;
  FrameRate fps;
  EncoderChoice encoder;
  std::string audioPath;  // a WAV muxed alongside; empty: video only
  std::string output;     // its extension picks the container; "-": standard output
};

// The arguments after the program name: the frame stream (FrameStream.h)
// from pipe 0 at the frame rate, the WAV as the second input, turned into
// BT.709 video of limited range (tagged so in the container and the codec),
// 4:2:0 with odd sizes padded by one pixel, which that format needs; the
// codec the choice or the container names, sound the container takes, the
// index first in the QuickTime family, cut to the shorter stream.
std::vector<std::string> FfmpegArguments(const VideoStream& stream);

// A one-frame encode with the chosen codec and depth into nothing: whether
// the installed ffmpeg has that encoder at all.
std::vector<std::string> EncoderTrialArguments(const VideoStream& stream);

// The command a person runs to mux a folder of PNG frames with the WAV
// (stream.audioPath) into stream.output, quoted for this system's shell.
// PNG frames carry no layout, so only Matroska is told of side-by-side eyes.
std::string MuxCommand(const std::string& framePattern, const VideoStream& stream);

}  // namespace showcapture
