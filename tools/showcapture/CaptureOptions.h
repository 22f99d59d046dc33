// What a capture is asked to do, read from the command line. Every value is
// checked here, so the renderer and the video writer only see sound settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/cli/CommandLine.h"
#include "synth/SampleRate.h"
#include "synth/ShowLength.h"
#include "tools/showcapture/VideoCodecs.h"

namespace showcapture {

// Which picture of the show: one eye image, both eyes side by side, or the
// camera rig alone with a symmetric field of view.
enum class View { Left, Right, Both, Flat };

// The two programs differ in the sphere's arithmetic and in how the eye image
// stores the final quad's values: as drawn (ovr) or encoded to sRGB (openvr).
enum class Program { Ovr, OpenVr };

// Head pose in the tracking space: position in world units, yaw about +Y and
// pitch about +X in degrees (positive yaw turns left, positive pitch looks up).
struct HeadPose {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float yawDegrees = 0.0f, pitchDegrees = 0.0f;
};

// A frame rate as a ratio, so that 30000/1001 is exact: `frames` in
// `seconds`, reduced.
struct FrameRate {
  uint32_t frames = 60;
  uint32_t seconds = 1;
  double PerSecond() const { return double(frames) / double(seconds); }
  // "60" or "30000/1001", as ffmpeg takes it.
  std::string Text() const;
};

// What the encoder is asked for beyond the codec's defaults.
struct EncoderChoice {
  Codec codec = Codec::Default;
  int crf = -1;        // -1: the codec's default
  std::string preset;  // empty: the codec's default
  bool tenBit = false;
  int audioRate = synth::kSampleRate;                  // the synthesizer's; else ffmpeg resamples
  StreamFormat streamFormat = StreamFormat::Matroska;  // for -o -
  // Whether anything was chosen that the installed ffmpeg may lack.
  bool Chosen() const { return codec != Codec::Default || tenBit; }
};

constexpr double kShowSeconds = synth::kShowLength;
constexpr uint32_t kMinSide = 8;
constexpr uint32_t kMaxSide = 8192;
constexpr int kMaxFps = 240;
constexpr int kMaxJobs = 32;

struct CaptureOptions {
  std::string output;
  // Set: one picture at this music time. Unset: the video of [from, to).
  std::optional<double> time;
  double from = 0.0;
  double to = kShowSeconds;
  FrameRate fps;
  View view = View::Flat;
  Program program = Program::Ovr;
  // The whole picture; for Both each eye gets half the width.
  uint32_t width = 0;
  uint32_t height = 0;
  HeadPose head;
  // Horizontal field of view of the flat camera.
  double flatFovDegrees = 90.0;
  // Empty: "ffmpeg" looked up on PATH, with a fallback to PNG frames and a
  // WAV when it is missing. Set: that program, and an error when it is missing.
  std::string ffmpeg;
  // Empty: the program's bank ($VELL_BANK's file or the built-in one).
  std::string bank;
  // Renderers drawing video frames side by side; 0: a choice for this machine.
  int jobs = 0;
  EncoderChoice encoder;
  bool quiet = false;
};

enum class ParseResult { Run, Help, Version, Error };

// Fills `options` (sizes defaulted by view) or sets `error` to a one-line
// reason naming the offending option.
ParseResult ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& error);

// The command line's options, help text and usage line.
const platform::cli::ToolInfo& Tool();

// The default picture size of a view: small enough that the software
// renderer gets through the whole show in reasonable time.
void DefaultSize(View view, uint32_t& width, uint32_t& height);

// Frames of the video: the music times from + k / fps below `to`, each an
// exact multiple of the frame's duration after `from`.
uint32_t FrameCount(const CaptureOptions& options);
double FrameTime(const CaptureOptions& options, uint32_t frame);

}  // namespace showcapture
