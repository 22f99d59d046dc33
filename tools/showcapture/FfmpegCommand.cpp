#include "tools/showcapture/FfmpegCommand.h"

#include "platform/os/ChildProcess.h"

namespace showcapture {
namespace {

using Arguments = std::vector<std::string>;

// RGB to Y'CbCr with the BT.709 matrix into limited range, which is what
// players take high-definition video to be; the transfer is the pictures'
// own sRGB curve. The tags say so in the stream and the container.
std::string VideoFilter(bool tenBit) {
  return std::string("pad=ceil(iw/2)*2:ceil(ih/2)*2,") +
         "scale=out_color_matrix=bt709:out_range=tv:flags=accurate_rnd+full_chroma_int,format=" +
         (tenBit ? "yuv420p10le" : "yuv420p");
}

void AddColourTags(Arguments& args) {
  args.insert(args.end(), {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "iec61966-2-1",
                           "-color_range", "tv"});
}

void AddVideoCodec(Arguments& args, Codec codec, const EncoderChoice& choice, const ContainerInfo* container) {
  const CodecInfo& info = InfoOf(codec);
  const std::string preset = choice.preset.empty() ? std::string(info.defaultPreset) : choice.preset;
  const std::string crf = std::to_string(choice.crf >= 0 ? choice.crf : info.crfDefault);
  args.insert(args.end(), {"-c:v", std::string(info.encoder)});
  switch (codec) {
    case Codec::Default:
    case Codec::H264:
    case Codec::Av1:
      args.insert(args.end(), {"-preset", preset, "-crf", crf});
      break;
    case Codec::H265:
      args.insert(args.end(), {"-preset", preset, "-crf", crf, "-x265-params", "log-level=error"});
      // The QuickTime family's players want HEVC under this tag.
      if (container && container->quickTime) args.insert(args.end(), {"-tag:v", "hvc1"});
      break;
    case Codec::Vp9:
      // Constant quality needs the bit rate left open.
      args.insert(args.end(), {"-deadline", "good", "-cpu-used", preset, "-row-mt", "1", "-crf", crf, "-b:v", "0"});
      break;
  }
}

void AddAudio(Arguments& args, const ContainerInfo* container, int rate) {
  if (container) args.insert(args.end(), {"-c:a", std::string(container->audioEncoder), "-b:a", "192k"});
  if (rate != synth::kSampleRate) args.insert(args.end(), {"-ar", std::to_string(rate)});
}

// A name starting with '-' would be read as an option.
std::string OutputArgument(const std::string& output) {
  if (output.empty() || output[0] != '-') return output;
  std::string relative = "./";
  return relative.append(output);
}

// Everything after the inputs.
void AddOutput(Arguments& args, const VideoStream& stream, bool withAudio, bool layoutKnown) {
  const ContainerInfo* container = ContainerFor(stream.output, stream.encoder.streamFormat);
  args.insert(args.end(), {"-vf", VideoFilter(stream.encoder.tenBit)});
  AddColourTags(args);
  const Codec codec = CodecFor(stream.encoder.codec, container);
  if (codec != Codec::Default) AddVideoCodec(args, codec, stream.encoder, container);
  if (withAudio) AddAudio(args, container, stream.encoder.audioRate);
  const bool sideBySide = stream.frames.stereo == StereoLayout::SideBySide;
  if (container && container->quickTime) {
    args.insert(args.end(), {"-movflags", "+faststart"});
    // ffmpeg writes the stereo and spherical boxes only when told it may.
    if (layoutKnown && (sideBySide || stream.frames.halfSphere)) args.insert(args.end(), {"-strict", "unofficial"});
  }
  if (!layoutKnown && sideBySide && container && container->muxer == "matroska")
    args.insert(args.end(), {"-metadata:s:v:0", "stereo_mode=left_right"});
  if (withAudio) args.push_back("-shortest");
  if (container) args.insert(args.end(), {"-f", std::string(container->muxer)});
  args.push_back(stream.output == "-" ? "pipe:1" : OutputArgument(stream.output));
}

}  // namespace

Arguments FfmpegArguments(const VideoStream& stream) {
  const bool withAudio = !stream.audioPath.empty();
  // -r before the input: frame k is at k / rate exactly, whatever the
  // stream's millisecond times say.
  Arguments args = {"-hide_banner", "-loglevel", "error",           "-y", "-f",
                    "matroska",     "-r",        stream.fps.Text(), "-i", "pipe:0"};
  if (withAudio) args.insert(args.end(), {"-i", stream.audioPath, "-map", "0:v", "-map", "1:a"});
  AddOutput(args, stream, withAudio, true);
  return args;
}

Arguments EncoderTrialArguments(const VideoStream& stream) {
  const ContainerInfo* container = ContainerFor(stream.output, stream.encoder.streamFormat);
  Arguments args = {"-nostdin",  "-hide_banner",
                    "-loglevel", "error",
                    "-f",        "lavfi",
                    "-i",        "color=size=64x64:rate=1",
                    "-frames:v", "1",
                    "-vf",       VideoFilter(stream.encoder.tenBit)};
  const Codec codec = CodecFor(stream.encoder.codec, container);
  if (codec != Codec::Default) AddVideoCodec(args, codec, stream.encoder, container);
  args.insert(args.end(), {"-f", "null", "-"});
  return args;
}

std::string MuxCommand(const std::string& framePattern, const VideoStream& stream) {
  Arguments args = {"-framerate", stream.fps.Text(), "-i", framePattern, "-i", stream.audioPath};
  AddOutput(args, stream, true, false);
  std::string command = "ffmpeg";
  for (const std::string& a : args) command += " " + platform::os::QuoteForCommandLine(a);
  return command;
}

}  // namespace showcapture
