#include "tools/showcapture/CaptureOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace showcapture {
namespace {

const char* kUsage =
    "usage: showcapture -o OUT [options]\n"
    "\n"
    "Renders the show offline on a fixed clock: one picture at a music time,\n"
    "or the whole show as a video with its soundtrack.\n"
    "\n"
    "  -o OUT              output file: a PNG picture with --time, otherwise a\n"
    "                      video (any container ffmpeg knows, e.g. show.mp4)\n"
    "  --time T            the picture at music time T seconds (0 <= T < 82)\n"
    "  --from T, --to T    the part of the show to record (default 0 to 82)\n"
    "  --fps N             video frame rate, 1 to 240 (default 60)\n"
    "  --view V            left | right | both | flat (default flat): one eye\n"
    "                      image, both side by side, or the camera rig alone\n"
    "                      with a symmetric field of view\n"
    "  --size WxH          picture size (default 960x540 flat, 336x400 for an\n"
    "                      eye, 672x400 for both eyes side by side)\n"
    "  --fov DEGREES       horizontal field of view of the flat view (default 90)\n"
    "  --head x,y,z,yaw,pitch\n"
    "                      head pose in the tracking space, angles in degrees\n"
    "                      (default: at rest at the tracking origin)\n"
    "  --program P         ovr | openvr (default ovr): the two programs' sphere\n"
    "                      arithmetic and eye image storage (openvr's images\n"
    "                      are sRGB-encoded, so they look brighter)\n"
    "  --ffmpeg PATH       the ffmpeg to mux with (default: ffmpeg on PATH; when\n"
    "                      none is found, PNG frames and a WAV are written and\n"
    "                      the command to mux them is printed)\n"
    "  --jobs N            renderers drawing frames side by side, 1 to 32\n"
    "                      (default: half the cores, at most 6, fewer for\n"
    "                      very large pictures)\n"
    "  -q, --quiet         no progress bar or estimates\n"
    "  -h, --help          show this help\n"
    "\n"
    "Ctrl-C stops a video cleanly: the frames so far stay a playable file.\n";

bool ParseNumber(const char* text, double& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text, &end);
  return end && *end == '\0' && errno == 0 && std::isfinite(value);
}

bool ParseInteger(const char* text, long& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return end && *end == '\0' && errno == 0;
}

// A whole number from 1 to `most`.
bool ParseCount(const char* text, int most, int& count) {
  long value = 0;
  if (!ParseInteger(text, value) || value < 1 || value > most) return false;
  count = int(value);
  return true;
}

bool ParseSize(std::string_view text, uint32_t& width, uint32_t& height) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  long w = 0, h = 0;
  const std::string first(text.substr(0, x)), second(text.substr(x + 1));
  if (!ParseInteger(first.c_str(), w) || !ParseInteger(second.c_str(), h)) return false;
  if (w < long(kMinSide) || h < long(kMinSide) || w > long(kMaxSide) || h > long(kMaxSide)) return false;
  width = uint32_t(w);
  height = uint32_t(h);
  return true;
}

bool ParseHead(std::string_view text, HeadPose& head) {
  std::vector<double> values;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string part(text.substr(start, comma - start));
    double value = 0.0;
    if (!ParseNumber(part.c_str(), value)) return false;
    values.push_back(value);
    start = comma + 1;
  }
  if (values.size() != 5) return false;
  head = HeadPose{float(values[0]), float(values[1]), float(values[2]), float(values[3]), float(values[4])};
  return true;
}

bool EndsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".png";
}

bool IsFlag(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

const char* UsageText() { return kUsage; }

void DefaultSize(View view, uint32_t& width, uint32_t& height) {
  switch (view) {
    case View::Flat:
      width = 960, height = 540;
      break;
    case View::Both:
      width = 672, height = 400;
      break;
    default:
      width = 336, height = 400;
      break;
  }
}

uint32_t FrameCount(const CaptureOptions& options) {
  const double frames = (options.to - options.from) * options.fps;
  return frames <= 0.0 ? 0u : uint32_t(std::ceil(frames - 1e-9));
}

double FrameTime(const CaptureOptions& options, uint32_t frame) {
  return options.from + double(frame) / double(options.fps);
}

ParseResult ParseCaptureOptions(int argc, const char* const* argv, CaptureOptions& options, std::string& error) {
  options = CaptureOptions{};
  bool sizeGiven = false, rangeGiven = false;
  auto fail = [&error](const std::string& message) {
    error = message;
    return ParseResult::Error;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") return ParseResult::Help;
    if (arg == "-q" || arg == "--quiet") {
      options.quiet = true;
      continue;
    }
    static const std::string_view kValued[] = {"-o",     "--time", "--from", "--to",      "--fps",
                                               "--view", "--size", "--fov",  "--head",    "--program",
                                               "--ffmpeg", "--jobs"};
    bool valued = false;
    for (std::string_view name : kValued) valued = valued || arg == name;
    if (!valued) {
      if (IsFlag(arg)) return fail("unknown option " + std::string(arg) + " (see --help)");
      return fail("unexpected argument '" + std::string(arg) + "' (the output goes after -o)");
    }
    if (i + 1 >= argc) return fail(std::string(arg) + " needs a value");
    const char* value = argv[++i];
    const std::string quoted = std::string("'") + value + "'";
    double number = 0.0;
    if (arg == "-o") {
      if (!*value) return fail("-o needs a file name");
      options.output = value;
    } else if (arg == "--time") {
      if (!ParseNumber(value, number) || number < 0.0 || number >= kShowSeconds)
        return fail("--time: " + quoted + " is not a music time from 0 up to 82 seconds");
      options.time = number;
    } else if (arg == "--from" || arg == "--to") {
      if (!ParseNumber(value, number) || number < 0.0 || number > kShowSeconds)
        return fail(std::string(arg) + ": " + quoted + " is not a music time from 0 to 82 seconds");
      (arg == "--from" ? options.from : options.to) = number;
      rangeGiven = true;
    } else if (arg == "--fps") {
      if (!ParseCount(value, kMaxFps, options.fps))
        return fail("--fps: " + quoted + " is not a whole frame rate from 1 to 240");
    } else if (arg == "--view") {
      const std::string_view v = value;
      if (v == "left") options.view = View::Left;
      else if (v == "right") options.view = View::Right;
      else if (v == "both") options.view = View::Both;
      else if (v == "flat") options.view = View::Flat;
      else return fail("--view: " + quoted + " is none of left, right, both, flat");
    } else if (arg == "--size") {
      if (!ParseSize(value, options.width, options.height))
        return fail("--size: " + quoted + " is not WxH with both from 8 to 8192");
      sizeGiven = true;
    } else if (arg == "--fov") {
      if (!ParseNumber(value, number) || number < 1.0 || number > 170.0)
        return fail("--fov: " + quoted + " is not a field of view from 1 to 170 degrees");
      options.flatFovDegrees = number;
    } else if (arg == "--head") {
      if (!ParseHead(value, options.head))
        return fail("--head: " + quoted + " is not five numbers x,y,z,yaw,pitch");
    } else if (arg == "--program") {
      const std::string_view v = value;
      if (v == "ovr") options.program = Program::Ovr;
      else if (v == "openvr") options.program = Program::OpenVr;
      else return fail("--program: " + quoted + " is neither ovr nor openvr");
    } else if (arg == "--jobs") {
      if (!ParseCount(value, kMaxJobs, options.jobs))
        return fail("--jobs: " + quoted + " is not a number of renderers from 1 to 32");
    } else if (arg == "--ffmpeg") {
      if (!*value) return fail("--ffmpeg needs a program");
      options.ffmpeg = value;
    }
  }
  if (options.output.empty()) return fail("no output given: -o FILE (see --help)");
  const bool png = EndsWithPng(options.output);
  if (options.time && !png) return fail("--time writes a PNG picture: name the output FILE.png");
  if (!options.time && png) return fail("a video needs a video file name such as show.mp4 (--time T writes a picture)");
  if (options.time && rangeGiven) return fail("--time takes one picture; --from and --to are for a video");
  if (options.from >= options.to) return fail("--from must come before --to");
  if (!sizeGiven) DefaultSize(options.view, options.width, options.height);
  if (options.view == View::Both && (options.width % 2 != 0 || options.width < 2 * kMinSide))
    return fail("--size: both eyes side by side need an even width of at least 16");
  return ParseResult::Run;
}

}  // namespace showcapture
