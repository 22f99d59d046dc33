// The frames as ffmpeg reads them on its standard input: uncompressed RGBA
// in a Matroska stream. Unlike raw frames, its track header says how the
// picture is laid out (both eyes side by side, a half sphere), and ffmpeg
// hands that on to the video it writes, as the container's own stereo and
// spherical metadata.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace showcapture {

enum class StereoLayout { Mono, SideBySide };  // side by side: the left eye on the left

struct FrameStreamFormat {
  uint32_t width = 0;
  uint32_t height = 0;
  StereoLayout stereo = StereoLayout::Mono;
  // Each eye an equirectangular half sphere: 180 degrees across and from
  // straight down to straight up, centred ahead.
  bool halfSphere = false;
};

// The stream's start: its header and the one video track.
std::vector<uint8_t> FrameStreamHeader(const FrameStreamFormat& format);

// What goes before each frame's `bytes` of pixels: a cluster holding the
// frame as one block. `milliseconds` is its time; ffmpeg is told the frame
// rate and takes the frames at exact multiples of its duration instead.
std::vector<uint8_t> FrameBlockHeader(uint64_t milliseconds, size_t bytes);

}  // namespace showcapture
