// The video codecs showcapture offers, the containers it knows by their
// extension (or by name for a stream on standard output), and what each of
// them takes. A choice that a container cannot hold is refused here, before
// ffmpeg is started: some encoders never end when ffmpeg's muxer refuses
// their stream (AV1 into a QuickTime file hangs ffmpeg 5.1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace showcapture {

// Default: H.264 where the container takes it, else the container's own.
enum class Codec { Default, H264, H265, Av1, Vp9 };

struct CodecInfo {
  Codec codec;
  std::string_view name;     // as --codec takes it
  std::string_view encoder;  // ffmpeg's encoder
  int crfLowest, crfHighest, crfDefault;
  // The speed settings the encoder takes, in its own order and separated
  // by spaces, and the one used when none is chosen.
  std::string_view presets;
  std::string_view defaultPreset;
  uint32_t leastSide;  // the encoder refuses smaller pictures
};

// Every codec but Default, in the order --help lists them.
constexpr int kCodecCount = 4;
const CodecInfo& CodecAt(int index);
const CodecInfo& InfoOf(Codec codec);  // Default: H.264's
// nullptr for a name that is no codec.
const CodecInfo* FindCodec(std::string_view name);
bool HasPreset(const CodecInfo& codec, std::string_view preset);

// The container of a video on standard output.
enum class StreamFormat { Matroska, Nut };

struct ContainerInfo {
  std::string_view name;   // the extension without its dot, or the stream's name
  std::string_view muxer;  // ffmpeg's -f name, given for a stream only
  unsigned codecs;         // bit 1 << int(Codec) for each codec it takes
  Codec defaultCodec;
  std::string_view audioEncoder;
  // The QuickTime family: the index is moved before the media so a player
  // can start before the whole file is there, and stereo and spherical
  // boxes need ffmpeg's leave to be written.
  bool quickTime;
  bool Takes(Codec codec) const { return (codecs >> int(codec)) & 1u; }
};

// The container for `output` (a file name, or "-" for standard output with
// `format`); nullptr when the extension is none showcapture knows, which is
// left to ffmpeg with its own codecs.
const ContainerInfo* ContainerFor(const std::string& output, StreamFormat format);

// The codec a video gets: the chosen one, else the container's; Default for
// a container showcapture does not know, whose codec ffmpeg picks.
Codec CodecFor(Codec chosen, const ContainerInfo* container);

// The extensions showcapture knows, for messages: ".mp4, .m4v, ...".
std::string KnownExtensions();
// The codecs `container` takes, for messages: "h264, h265".
std::string CodecNames(const ContainerInfo& container);

}  // namespace showcapture
