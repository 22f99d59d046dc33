#include "tools/showcapture/CaptureOptions.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/cli/CommandLine.h"
#include "platform/cli/Numbers.h"
#include "tools/showcapture/OutputPaths.h"

namespace showcapture {
namespace {

const platform::cli::ToolInfo kTool{
    "showcapture",
    "-o OUT [--time T | --from T --to T] [options]",
    "Renders the show offline on a fixed clock: one picture at a music time,\n"
    "or the whole show as a video with its soundtrack.",
    {
        {"out", 'o', "OUT",
         "output file: a PNG picture with --time (- writes it to\n"
         "standard output), otherwise a video (any container\n"
         "ffmpeg knows, e.g. show.mp4)"},
        {"time", 0, "T", "the picture at music time T seconds (0 <= T < 82)"},
        {"from", 0, "T", "the start of the part of the show to record (default 0)"},
        {"to", 0, "T", "the end of the part of the show to record (default 82)"},
        {"fps", 0, "N", "video frame rate, 1 to 240 (default 60)"},
        {"view", 0, "V",
         "left | right | both | flat (default flat): one eye\n"
         "image, both side by side, or the camera rig alone\n"
         "with a symmetric field of view"},
        {"size", 0, "WxH",
         "picture size, each side 8 to 8192 (default 960x540\n"
         "flat, 336x400 for an eye, 672x400 for both eyes side\n"
         "by side)"},
        {"fov", 0, "DEGREES",
         "horizontal field of view of the flat view, 1 to 170\n"
         "(default 90); the eye views have the headset's"},
        {"head", 0, "x,y,z,yaw,pitch",
         "head pose in the tracking space: x, y, z each within\n"
         "+-1000, yaw -360 to 360 and pitch -90 to 90 degrees\n"
         "(default: at rest at the tracking origin)"},
        {"program", 0, "P",
         "ovr | openvr (default ovr): the two programs' sphere\n"
         "arithmetic and eye image storage (openvr's images\n"
         "are sRGB-encoded, so they look brighter)"},
        {"bank", 0, "FILE",
         "bank file the soundtrack's sampled machines read\n"
         "(default: $VELL_BANK's file or the built-in bank); it\n"
         "must hold every wave the song names"},
        {"ffmpeg", 0, "PATH",
         "the ffmpeg to mux with (default: ffmpeg on PATH; when\n"
         "none is found, PNG frames and a WAV are written and\n"
         "the command to mux them is printed)"},
        {"jobs", 0, "N",
         "renderers drawing frames side by side, 1 to 32\n"
         "(default: half the cores, at most 6, fewer for\n"
         "very large pictures)"},
        {"quiet", 'q', "", "no progress bar or estimates"},
    },
    // A picture has no frame rate, renderers side by side or encoder.
    {{"time", "from"}, {"time", "to"}, {"time", "fps"}, {"time", "jobs"}, {"time", "ffmpeg"}},
    "Ctrl-C stops a video cleanly: the frames so far stay a playable file."};

bool ParseNumber(const std::string& text, double& value) { return platform::cli::ReadNumber(text, value); }

bool ParseInteger(const std::string& text, long& value) {
  uint64_t whole = 0;
  if (platform::cli::ReadWholeNumber(text, 1u << 30, whole) != platform::cli::WholeNumber::Ok) return false;
  value = long(whole);
  return true;
}

// A whole number from 1 to `most`.
bool ParseCount(const std::string& text, int most, int& count) {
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
  if (!ParseInteger(first, w) || !ParseInteger(second, h)) return false;
  if (w < long(kMinSide) || h < long(kMinSide) || w > long(kMaxSide) || h > long(kMaxSide)) return false;
  width = uint32_t(w);
  height = uint32_t(h);
  return true;
}

// Farther out the far plane leaves nothing of the scene; an angle past a
// turn or past straight up or down means nothing more.
constexpr double kMaxHeadDistance = 1000.0, kMaxYaw = 360.0, kMaxPitch = 90.0;

bool ParseHead(std::string_view text, HeadPose& head) {
  std::vector<double> values;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string part(text.substr(start, comma - start));
    double value = 0.0;
    if (!ParseNumber(part, value)) return false;
    values.push_back(value);
    start = comma + 1;
  }
  if (values.size() != 5) return false;
  for (int k = 0; k < 3; ++k)
    if (std::fabs(values[k]) > kMaxHeadDistance) return false;
  if (std::fabs(values[3]) > kMaxYaw || std::fabs(values[4]) > kMaxPitch) return false;
  head = HeadPose{float(values[0]), float(values[1]), float(values[2]), float(values[3]), float(values[4])};
  return true;
}

// The names the command line takes, each beside what it selects; the
// refusal lists them from here too.
template <typename T>
struct Named {
  std::string_view name;
  T value;
};
constexpr Named<View> kViewNames[] = {
    {"left", View::Left}, {"right", View::Right}, {"both", View::Both}, {"flat", View::Flat}};
constexpr Named<Program> kProgramNames[] = {{"ovr", Program::Ovr}, {"openvr", Program::OpenVr}};

template <typename T, size_t N>
bool ParseName(const std::string& text, const Named<T> (&names)[N], T& value) {
  for (const Named<T>& n : names)
    if (n.name == text) {
      value = n.value;
      return true;
    }
  return false;
}

template <typename T, size_t N>
std::string NameList(const Named<T> (&names)[N]) {
  std::string list;
  for (const Named<T>& n : names) list += (list.empty() ? "" : ", ") + std::string(n.name);
  return list;
}

// "82", for messages.
std::string ShowLength() {
  char text[16];
  std::snprintf(text, sizeof text, "%g", kShowSeconds);
  return text;
}

bool EndsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".png";
}

}  // namespace

const platform::cli::ToolInfo& Tool() { return kTool; }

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
  auto fail = [&error](const std::string& message) {
    error = message;
    return ParseResult::Error;
  };
  const platform::cli::ParseResult parsed = platform::cli::ParseCommandLine(kTool, argc, argv);
  switch (parsed.kind) {
    case platform::cli::ParseResult::Kind::Help:
      return ParseResult::Help;
    case platform::cli::ParseResult::Kind::Version:
      return ParseResult::Version;
    case platform::cli::ParseResult::Kind::UsageError:
      return fail(parsed.error);
    case platform::cli::ParseResult::Kind::Run:
      break;
  }
  const platform::cli::Arguments& args = parsed.arguments;
  if (!args.Positional().empty())
    return fail("unexpected argument '" + args.Positional()[0] + "' (the output goes after -o)");
  options.quiet = args.Has("quiet");
  // Each value is checked as given; the option is named in every message.
  auto given = [&args](const char* name, std::string& value) {
    if (!args.Has(name)) return false;
    value = args.Value(name);
    return true;
  };
  std::string value;
  double number = 0.0;
  if (given("out", value)) {
    if (value.empty()) return fail("-o needs a file name");
    options.output = value;
  }
  if (given("time", value)) {
    if (!ParseNumber(value, number) || number < 0.0 || number >= kShowSeconds)
      return fail("--time: '" + value + "' is not a music time from 0 up to " + ShowLength() + " seconds");
    options.time = number;
  }
  for (const char* name : {"from", "to"}) {
    if (!given(name, value)) continue;
    if (!ParseNumber(value, number) || number < 0.0 || number > kShowSeconds)
      return fail(std::string("--") + name + ": '" + value + "' is not a music time from 0 to " + ShowLength() +
                  " seconds");
    (std::string_view(name) == "from" ? options.from : options.to) = number;
  }
  if (given("fps", value) && !ParseCount(value, kMaxFps, options.fps))
    return fail("--fps: '" + value + "' is not a whole frame rate from 1 to " + std::to_string(kMaxFps));
  if (given("view", value) && !ParseName(value, kViewNames, options.view))
    return fail("--view: '" + value + "' is none of " + NameList(kViewNames));
  const bool sizeGiven = given("size", value);
  if (sizeGiven && !ParseSize(value, options.width, options.height))
    return fail("--size: '" + value + "' is not WxH with both from " + std::to_string(kMinSide) + " to " +
                std::to_string(kMaxSide));
  const bool fovGiven = given("fov", value);
  if (fovGiven) {
    if (!ParseNumber(value, number) || number < 1.0 || number > 170.0)
      return fail("--fov: '" + value + "' is not a field of view from 1 to 170 degrees");
    options.flatFovDegrees = number;
  }
  if (given("head", value) && !ParseHead(value, options.head))
    return fail("--head: '" + value +
                "' is not five numbers x,y,z,yaw,pitch with x, y, z within +-1000, yaw from "
                "-360 to 360 and pitch from -90 to 90");
  if (given("program", value) && !ParseName(value, kProgramNames, options.program))
    return fail("--program: '" + value + "' is none of " + NameList(kProgramNames));
  if (given("jobs", value) && !ParseCount(value, kMaxJobs, options.jobs))
    return fail("--jobs: '" + value + "' is not a number of renderers from 1 to " + std::to_string(kMaxJobs));
  if (given("ffmpeg", value)) {
    if (value.empty()) return fail("--ffmpeg needs a program");
    options.ffmpeg = value;
  }
  if (given("bank", value)) {
    if (value.empty()) return fail("--bank needs a file name");
    options.bank = value;
  }
  if (options.output.empty()) return fail("no output given: -o FILE (see --help)");
  const bool png = EndsWithPng(options.output) || options.output == "-";
  if (options.time && !png) return fail("--time writes a PNG picture: name the output FILE.png");
  if (!options.time && png) return fail("a video needs a video file name such as show.mp4 (--time T writes a picture)");
  // ffmpeg picks the container by the extension; without one it would
  // complain about a temporary name the user never gave.
  if (!options.time && options.output != "-" && ExtensionOf(options.output).empty())
    return fail("a video's file name needs an extension that names its container, such as " + options.output +
                ".mp4 or " + options.output + ".mkv");
  if (options.from >= options.to) return fail("--from must come before --to");
  if (fovGiven && options.view != View::Flat)
    return fail("--fov sets the flat view's field of view; the eye views have the headset's");
  if (!sizeGiven) DefaultSize(options.view, options.width, options.height);
  if (options.view == View::Both && (options.width % 2 != 0 || options.width < 2 * kMinSide))
    return fail("--size: both eyes side by side need an even width of at least " + std::to_string(2 * kMinSide));
  return ParseResult::Run;
}

}  // namespace showcapture
