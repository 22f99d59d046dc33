/*
 * Answers which codec, container and preset a video may use, from constant tables that nothing
 * changes at run time. An output name is matched to a container row, whose codec mask and default
 * then settle the codec. Lookups hand back references or pointers into the tables, so callers own
 * nothing, and an unknown name or extension gives nullptr.
 */
#include "tools/showcapture/VideoCodecs.h"

namespace showcapture {
namespace {

constexpr std::string_view kX26xPresets =
    "ultrafast superfast veryfast faster fast medium slow slower veryslow placebo";

// H.264 at CRF 18 keeps the thin floor streaks; the others are set to about
// the same look.
const CodecInfo kCodecs[kCodecCount] = {
    {Codec::H264, "h264", "libx264", 0, 51, 18, kX26xPresets, "medium", 1},
    {Codec::H265, "h265", "libx265", 0, 51, 20, kX26xPresets, "medium", 1},
    {Codec::Av1, "av1", "libsvtav1", 0, 63, 28, "0 1 2 3 4 5 6 7 8 9 10 11 12 13", "8", 64},
    {Codec::Vp9, "vp9", "libvpx-vp9", 0, 63, 28, "0 1 2 3 4 5 6 7 8", "4", 1},
};

// Default is 0 and gets no bit in any row, so Takes(Codec::Default) is false; H265 is 2, giving
// mask 4.
constexpr unsigned Bit(Codec codec) { return 1u << int(codec); }
constexpr unsigned kEveryCodec = Bit(Codec::H264) | Bit(Codec::H265) | Bit(Codec::Av1) | Bit(Codec::Vp9);

// What ffmpeg 5.1's muxers take of the four, tried one by one.
const ContainerInfo kFiles[] = {
    {"mp4", "mp4", kEveryCodec, Codec::H264, "aac", true},
    {"m4v", "ipod", Bit(Codec::H264), Codec::H264, "aac", true},
    {"mov", "mov", Bit(Codec::H264) | Bit(Codec::H265), Codec::H264, "aac", true},
    {"mkv", "matroska", kEveryCodec, Codec::H264, "aac", false},
    {"webm", "webm", Bit(Codec::Av1) | Bit(Codec::Vp9), Codec::Vp9, "libopus", false},
    {"nut", "nut", kEveryCodec, Codec::H264, "aac", false},
};
const ContainerInfo kMatroskaStream{"mkv", "matroska", kEveryCodec, Codec::H264, "aac", false};
const ContainerInfo kNutStream{"nut", "nut", kEveryCodec, Codec::H264, "aac", false};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// `extension` must be lower case, since only the path's letters are lowered. "a.MP4" matches "mp4"
// with its dot at index 1; ".mp4" is too short, and "dir/.mp4" fails because a separator precedes
// the dot.
bool HasExtension(const std::string& path, std::string_view extension) {
  if (path.size() < extension.size() + 2) return false;  // a name before the dot
  const size_t dot = path.size() - extension.size() - 1;
  if (path[dot] != '.' || path[dot - 1] == '/' || path[dot - 1] == '\\') return false;
  for (size_t i = 0; i < extension.size(); ++i)
    if (Lower(path[dot + 1 + i]) != extension[i]) return false;
  return true;
}

}  // namespace

const CodecInfo& CodecAt(int index) { return kCodecs[index]; }

// Indexes by enum value less one, so the rows of kCodecs must stay in the order of Codec.
const CodecInfo& InfoOf(Codec codec) { return codec == Codec::Default ? kCodecs[0] : kCodecs[int(codec) - 1]; }

const CodecInfo* FindCodec(std::string_view name) {
  for (const CodecInfo& c : kCodecs)
    if (c.name == name) return &c;
  return nullptr;
}

// Compares whole words, so "fas" is not found inside "fast". After the last word `start` is one
// past the size, which ends the loop.
bool HasPreset(const CodecInfo& codec, std::string_view preset) {
  for (size_t start = 0; start < codec.presets.size();) {
    size_t end = codec.presets.find(' ', start);
    if (end == std::string_view::npos) end = codec.presets.size();
    if (codec.presets.substr(start, end - start) == preset) return true;
    start = end + 1;
  }
  return false;
}

const ContainerInfo* ContainerFor(const std::string& output, StreamFormat format) {
  if (output == "-") return format == StreamFormat::Nut ? &kNutStream : &kMatroskaStream;
  for (const ContainerInfo& c : kFiles)
    if (HasExtension(output, c.name)) return &c;
  return nullptr;
}

// An explicit choice is returned even when the container does not take it; that needs a separate
// Takes check.
Codec CodecFor(Codec chosen, const ContainerInfo* container) {
  if (chosen != Codec::Default) return chosen;
  return container ? container->defaultCodec : Codec::Default;
}

std::string KnownExtensions() {
  std::string list;
  for (const ContainerInfo& c : kFiles) list += (list.empty() ? "." : ", .") + std::string(c.name);
  return list;
}

std::string CodecNames(const ContainerInfo& container) {
  std::string list;
  for (const CodecInfo& c : kCodecs)
    if (container.Takes(c.codec)) list += (list.empty() ? "" : ", ") + std::string(c.name);
  return list;
}

}  // namespace showcapture
